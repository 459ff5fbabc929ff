"""HDF4 data sets written by Debian's HDF4 library in each storage form a reader must meet.

pyhdf offers compression but not chunking, so chunked data sets go through the library's own
SDsetchunk, called with ctypes on the data set pyhdf created (the same loaded library, so the
same open file). Linked blocks are what the library writes for a data set whose first dimension
is unlimited and which is written in several pieces.
"""

import ctypes

import numpy as np
from pyhdf.SD import SDC

STORAGE_FORMS = ("contiguous", "chunked", "deflate", "chunked-deflate", "linked-blocks", "rle",
                 "skipping-huffman")
# Forms the engine must refuse, naming the method.
UNSUPPORTED_FORMS = ("rle", "skipping-huffman")

SD_TYPES = {np.dtype(np.uint8): SDC.UINT8, np.dtype(np.int8): SDC.INT8, np.dtype(np.uint16): SDC.UINT16,
            np.dtype(np.int16): SDC.INT16, np.dtype(np.int32): SDC.INT32, np.dtype(np.uint32): SDC.UINT32,
            np.dtype(np.float32): SDC.FLOAT32, np.dtype(np.float64): SDC.FLOAT64}

_MAX_VAR_DIMS = 32
_HDF_CHUNK, _HDF_COMP = 0x1, 0x3
_COMP_CODE_DEFLATE = 4
DEFLATE_LEVEL = 6


class _ModelInfo(ctypes.Structure):
    _fields_ = [("nt", ctypes.c_int32), ("ndim", ctypes.c_int), ("dims", ctypes.POINTER(ctypes.c_int32))]


class _CompInfo(ctypes.Union):
    # The largest member (szip's five int32) sets the size; deflate's level is the first int.
    _fields_ = [("level", ctypes.c_int), ("szip", ctypes.c_int32 * 5)]


class _ChunkDef(ctypes.Structure):
    _fields_ = [("chunk_lengths", ctypes.c_int32 * _MAX_VAR_DIMS), ("comp_type", ctypes.c_int32),
                ("model_type", ctypes.c_int32), ("cinfo", _CompInfo), ("minfo", _ModelInfo)]


_library = None


def _hdf_library():
    global _library
    if _library is None:
        _library = ctypes.CDLL("libmfhdfalt.so.0")
        _library.SDsetchunk.argtypes = [ctypes.c_int32, _ChunkDef, ctypes.c_int32]
    return _library


def chunk_shape(shape):
    """Chunks that leave partial chunks at the right and bottom edges of MODIS-sized data."""
    limits = (1, 40, 512) if len(shape) == 3 else (40, 512)
    return tuple(min(n, limit) for n, limit in zip(shape, limits))


def set_chunks(data_set, shape, deflate):
    definition = _ChunkDef()
    for i, n in enumerate(chunk_shape(shape)):
        definition.chunk_lengths[i] = n
    flags = _HDF_CHUNK
    if deflate:
        definition.comp_type = _COMP_CODE_DEFLATE
        definition.cinfo.level = DEFLATE_LEVEL
        flags = _HDF_COMP
    if _hdf_library().SDsetchunk(data_set._id, definition, flags) != 0:
        raise RuntimeError("SDsetchunk failed for a data set of shape %s" % (shape,))


def write_data_set(sd, name, data, storage, attributes=()):
    """data: a numpy array, written whole as the data set name in the storage form;
    attributes: [(name, SDC type, value)]."""
    if storage not in STORAGE_FORMS:
        raise ValueError("unknown storage form %r: choose one of %s" % (storage, ", ".join(STORAGE_FORMS)))
    sd_type = SD_TYPES[data.dtype]
    shape = list(data.shape)
    if storage == "linked-blocks":
        shape[0] = SDC.UNLIMITED
    data_set = sd.create(name, sd_type, shape)
    for attribute, attribute_type, value in attributes:
        data_set.attr(attribute).set(attribute_type, value)
    if storage in ("chunked", "chunked-deflate"):
        set_chunks(data_set, data.shape, storage == "chunked-deflate")
    elif storage == "deflate":
        data_set.setcompress(SDC.COMP_DEFLATE, DEFLATE_LEVEL)
    elif storage == "rle":
        data_set.setcompress(SDC.COMP_RLE)
    elif storage == "skipping-huffman":
        data_set.setcompress(SDC.COMP_SKPHUFF, data.dtype.itemsize)
    if storage == "linked-blocks":
        # Each append past the first becomes a block of the chain.
        step = max(1, data.shape[0] // 4)
        for first in range(0, data.shape[0], step):
            data_set[first:first + step] = data[first:first + step]
    else:
        data_set[:] = data
    data_set.endaccess()
