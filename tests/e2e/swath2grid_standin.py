#!/usr/bin/python3
"""Stands in for MRTSwath's swath2grid in tests: reads the parameter file named by -pf= as
swath2grid does and writes the single-band GeoTIFFs swath2grid would write for it.

Each band file holds the 1-based band number in every pixel (a fire mask holds 7), so a stack
shows which bands it holds and in which order. A granule whose file name is a line of fail-on.txt
beside the program fails on purpose, after writing its first band file, as a reprojection that
broke off midway would.
"""
import os
import re
import sys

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


def write_band(path, value):
    dataset = gdal.GetDriverByName("GTiff").Create(path, 4, 4, 1, gdal.GDT_Byte)
    dataset.SetGeoTransform((30.0, 0.01, 0.0, 60.0, 0.0, -0.01))
    reference = osr.SpatialReference()
    reference.ImportFromEPSG(4326)
    dataset.SetProjection(reference.ExportToWkt())
    dataset.GetRasterBand(1).Fill(value)
    dataset = None


def fails_on_purpose(granule):
    marks = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), "fail-on.txt")
    if not os.path.exists(marks):
        return False
    with open(marks) as file:
        return os.path.basename(granule) in file.read().splitlines()


def main(arguments):
    options = [argument for argument in arguments if argument.startswith("-pf=")]
    if len(options) != 1 or len(arguments) != 1:
        fail("expected exactly one -pf= argument, got %r" % arguments)
    parameters = read_parameters(options[0][len("-pf="):])
    for key in ("INPUT_FILENAME", "GEOLOCATION_FILENAME"):
        if not os.path.isfile(parameters.get(key, "")):
            fail("%s names no file: %r" % (key, parameters.get(key)))
    expected_data = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(sys.argv[0]))), "data") + "/"
    if os.environ.get("MRTDATADIR") != expected_data:
        fail("MRTDATADIR is %r, not %r" % (os.environ.get("MRTDATADIR"), expected_data))
    failing = fails_on_purpose(parameters["INPUT_FILENAME"])
    for path, value in band_files(parameters):
        write_band(path, value)
        if failing:
            fail("failing on purpose for " + parameters["INPUT_FILENAME"])


if __name__ == "__main__":
    main(sys.argv[1:])
