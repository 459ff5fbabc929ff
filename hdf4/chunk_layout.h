#pragma once

// A chunked data set's header (special code 5) and its chunk table: a vdata whose records give
// each stored chunk's origin (in chunks, along each dimension) and the tag and reference of its
// element.

#include <cstdint>
#include <vector>

#include "hdf4/byte_source.h"
#include "hdf4/data_descriptors.h"
#include "hdf4/data_set.h"
#include "hdf4/read_result.h"

namespace tervanta {

ReadResult<ChunkLayout> ReadChunkLayout(ByteSource& source, const DataDescriptors& descriptors,
                                        const DataDescriptor& header, const std::vector<std::uint32_t>& dimensions,
                                        std::size_t elementSize);

// How many chunks lie along each dimension.
std::vector<std::uint64_t> ChunksAlong(const ChunkLayout& layout, const std::vector<std::uint32_t>& dimensions);

}  // namespace tervanta
