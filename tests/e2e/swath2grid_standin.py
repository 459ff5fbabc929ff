#!/usr/bin/python3
"""Stands in for MRTSwath's swath2grid in tests: reads the parameter file named by -pf= as
swath2grid does and writes the single-band GeoTIFFs swath2grid would write for it.

Each band file holds the 1-based band number in every pixel (a fire mask holds 7), so a stack
shows which bands it holds and in which order. Files beside the program steer it: a granule whose
file name is a line of fail-on.txt fails on purpose, after writing its first band file, as a
reprojection that broke off midway would; one named in hang-on.txt hangs after its first band
file until it is ended or taken off the list; pixels.txt gives the side of the square band files (4 without it), so
that they fill a disk. Each call leaves its process number in pids/ beside the program.
"""
import os
import re
import sys
import time

from osgeo import gdal, osr

gdal.UseExceptions()


def fail(message):
    print("swath2grid stand-in: " + message, file=sys.stderr)
    sys.exit(1)


def read_parameters(path):
    parameters = {}
    with open(path, "rb") as file:
        for raw in file.read().decode("ascii").split("\r\n"):
            if " = " in raw:
                key, value = raw.split(" = ", 1)
                parameters[key.strip()] = value
    return parameters


def band_files(parameters):
    sds, mask = parameters["INPUT_SDS_NAME"].split(",", 1)
    base = parameters["OUTPUT_FILENAME"]
    label = re.sub(r"\s", "_", sds)
    if sds == "fire mask":  # a single-layer science data set: no band suffix
        return [(base + "_" + label + ".tif", 7)]
    flags = [flag.strip() for flag in mask.split(",")]
    return [(base + "_" + label + "_b%d.tif" % index, index + 1) for index, flag in enumerate(flags) if flag == "1"]


HERE = os.path.dirname(os.path.abspath(sys.argv[0]))


def steering(name):
    path = os.path.join(HERE, name)
    if not os.path.exists(path):
        return []
    with open(path) as file:
        return file.read().splitlines()


def write_band(path, value):
    side = int((steering("pixels.txt") or ["4"])[0])
    dataset = gdal.GetDriverByName("GTiff").Create(path, side, side, 1, gdal.GDT_Byte)
    dataset.SetGeoTransform((30.0, 0.01, 0.0, 60.0, 0.0, -0.01))
    reference = osr.SpatialReference()
    reference.ImportFromEPSG(4326)
    dataset.SetProjection(reference.ExportToWkt())
    dataset.GetRasterBand(1).Fill(value)
    dataset = None
    # GDAL only warns when closing a file the disk had no room for: read it back, as a careful tool would.
    written = gdal.Open(path)
    if written.GetRasterBand(1).Checksum() < 0:
        raise RuntimeError("the file was cut short")




def main(arguments):
    os.makedirs(os.path.join(HERE, "pids"), exist_ok=True)
    open(os.path.join(HERE, "pids", str(os.getpid())), "w").close()
    options = [argument for argument in arguments if argument.startswith("-pf=")]
    if len(options) != 1 or len(arguments) != 1:
        fail("expected exactly one -pf= argument, got %r" % arguments)
    parameters = read_parameters(options[0][len("-pf="):])
    for key in ("INPUT_FILENAME", "GEOLOCATION_FILENAME"):
        if not os.path.isfile(parameters.get(key, "")):
            fail("%s names no file: %r" % (key, parameters.get(key)))
    expected_data = os.path.join(os.path.dirname(HERE), "data") + "/"
    if os.environ.get("MRTDATADIR") != expected_data:
        fail("MRTDATADIR is %r, not %r" % (os.environ.get("MRTDATADIR"), expected_data))
    granule = os.path.basename(parameters["INPUT_FILENAME"])
    for path, value in band_files(parameters):
        try:
            write_band(path, value)
        except RuntimeError as error:
            fail("cannot write %s: %s" % (path, error))
        if granule in steering("fail-on.txt"):
            fail("failing on purpose for " + parameters["INPUT_FILENAME"])
        while granule in steering("hang-on.txt"):
            time.sleep(0.05)


if __name__ == "__main__":
    main(sys.argv[1:])
