#!/usr/bin/python3
"""The synthetic granules: their geometry has MODIS's published figures, the 500 m and 250 m
pixels sit where the instrument puts them, each product and storage form reads back through
pyhdf as written, damaged inputs are damaged as asked, and the parameter file has Tervanta's
lines.

Usage: modis_granules_test.py TEST_CLASS
Exits 77 when every test of TEST_CLASS was skipped, so that CTest reports the skip and its reason.
"""
import os
import re
import shutil
import struct
import sys
import tempfile
import unittest

import numpy as np
from pyhdf.error import HDF4Error
from pyhdf.SD import SD, SDC

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import modis_geometry as geometry  # noqa: E402
import modis_granules  # noqa: E402
from ctest_status import ctest_status  # noqa: E402
from hdf4_storage import STORAGE_FORMS  # noqa: E402


class TemporaryFolder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tervanta granules ")
        self.addCleanup(shutil.rmtree, self.folder)


def read(path, name):
    f = SD(path)
    try:
        data_set = f.select(name)
        return data_set[:], data_set.attributes()
    finally:
        f.end()


class SyntheticGranuleGeometry(unittest.TestCase):
    def test_figures_are_modis_published_ones(self):
        # The swath and the edge pixel as the ATBD's model gives them at mid-latitudes; the
        # published 2,330 km and 2.0 x 4.8 km are for a spherical Earth.
        figures = geometry.figures(geometry.Orbit(45, 20))
        expected = {"swath km": (2366, 10), "edge pixel along track km": (2.05, 0.03),
                    "edge pixel along scan km": (4.93, 0.05), "overlap at 0 degrees %": (1, 1.5),
                    "overlap at 25 degrees %": (12, 1.5), "overlap at 40 degrees %": (28, 1.5),
                    "overlap at 50 degrees %": (43, 1.5), "overlap at 55 degrees %": (52, 1.5)}
        for name, (value, tolerance) in expected.items():
            with self.subTest(name):
                self.assertAlmostEqual(figures[name], value, delta=tolerance)

    def test_scans_overlap_at_the_edges_whatever_the_direction_or_latitude(self):
        for lat, ascending in ((0, False), (60, True), (-70, False)):
            with self.subTest(lat=lat, ascending=ascending):
                figures = geometry.figures(geometry.Orbit(lat, 100, ascending))
                self.assertAlmostEqual(figures["overlap at 0 degrees %"], 0, delta=2.5)
                self.assertAlmostEqual(figures["overlap at 55 degrees %"], 52, delta=2.5)

    def test_finer_pixels_centre_where_the_one_km_rule_says(self):
        # Where each 1 km pixel centre falls among the finer pixel centres, found from the ground
        # positions alone: along the track 2k + 0.5 (500 m) and 4k + 1.5 (250 m), along the scan 2j
        # and 4j, at nadir and at both edges.
        orbit = geometry.Orbit(45, 20, scans=3)
        coarse = orbit.pixel_centres(1000, 1, 1)
        for pixel_size, rows, columns in ((500, (2, 0.5), (2, 0)), (250, (4, 1.5), (4, 0))):
            fine = orbit.pixel_centres(pixel_size, 1, 1)
            for k in (0, 4, 9):
                for j in (0, 1, 676, 1352):
                    with self.subTest(pixel_size=pixel_size, row=k, frame=j):
                        row, column = fractional_index(fine, coarse[k, j])
                        self.assertAlmostEqual(row, rows[0] * k + rows[1], delta=0.01)
                        self.assertAlmostEqual(column, columns[0] * j + columns[1], delta=0.01)

    def test_orbit_direction_sets_which_end_is_north(self):
        for ascending in (False, True):
            with self.subTest(ascending=ascending):
                orbit = geometry.Orbit(45, 20, ascending, scans=5)
                lat, _ = geometry.geodetic_from_ecef(orbit.pixel_centres(1000)[:, 677])
                self.assertEqual(lat[-1] > lat[0], ascending)
                self.assertAlmostEqual(float(lat[25]), 45, delta=0.05)


def fractional_index(centres, point):
    """The (row, column) at which point lies in the grid of centres, by inverse bilinear
    interpolation in the plane of the cell around the nearest centre."""
    distance = np.linalg.norm(centres - point, axis=-1)
    r, c = np.unravel_index(np.argmin(distance), distance.shape)
    r, c = min(r, centres.shape[0] - 2), min(c, centres.shape[1] - 2)
    index = np.array([0.5, 0.5])
    for _ in range(20):
        u, v = index
        corners = centres[r:r + 2, c:c + 2]
        at = ((1 - u) * (1 - v) * corners[0, 0] + (1 - u) * v * corners[0, 1] + u * (1 - v) * corners[1, 0]
              + u * v * corners[1, 1])
        d_u = (1 - v) * (corners[1, 0] - corners[0, 0]) + v * (corners[1, 1] - corners[0, 1])
        d_v = (1 - u) * (corners[0, 1] - corners[0, 0]) + u * (corners[1, 1] - corners[1, 0])
        step, *_ = np.linalg.lstsq(np.stack([d_u, d_v], axis=1), point - at, rcond=None)
        index = index + step
    return r + index[0], c + index[1]


class SyntheticGranuleFiles(TemporaryFolder):
    def test_each_product_has_its_data_sets_values_and_metadata(self):
        cases = [("MOD021KM", "EV_1KM_Emissive", (16, 30, 1354), 65535),
                 ("MYD02HKM", "EV_500_RefSB", (5, 60, 2708), 65535),
                 ("MOD02QKM", "EV_250_RefSB", (2, 120, 5416), 65535),
                 ("MYD14", "fire mask", (30, 1354), 0)]
        for product, name, shape, fill in cases:
            with self.subTest(product):
                pair = modis_granules.write_pair(self.folder, product, scans=3)
                data, attributes = read(pair.granule, name)
                truth = np.load(pair.truth)
                self.assertEqual(data.shape, shape)
                self.assertEqual(attributes["_FillValue"], fill)
                self.assertEqual(truth["latitude"].shape, shape[-2:])
                self.assertEqual(int(truth["rows_per_scan"]) * int(truth["scans"]), shape[-2])
                self.assertLess(int(data.max()), 65535)
                if len(shape) == 3:
                    rows, frames = np.indices(shape[1:])
                    np.testing.assert_array_equal(data[0], rows)
                    np.testing.assert_array_equal(data[1], frames)
                else:
                    self.assertGreater(int(data.min()), fill)
                self.assert_geolocation_is_the_truth(pair)

    def assert_geolocation_is_the_truth(self, pair):
        truth = np.load(pair.geolocation_truth)
        for name in ("Latitude", "Longitude"):
            data, attributes = read(pair.geolocation, name)
            self.assertEqual(data.dtype, np.float32)
            np.testing.assert_array_equal(data, truth[name.lower()].astype(np.float32))
            self.assertEqual(attributes["_FillValue"], -999.0)
        f = SD(pair.granule)
        archive, core = f.attributes()["ArchiveMetadata.0"], f.attributes()["CoreMetadata.0"]
        f.end()
        lat, lon = truth["latitude"], truth["longitude"]
        for name, value in (("NORTH", lat.max()), ("SOUTH", lat.min()), ("EAST", lon.max()), ("WEST", lon.min())):
            found = re.search(r"OBJECT += %sBOUNDINGCOORDINATE\n.*?VALUE += (\S+)" % name, archive, re.S)
            self.assertEqual(float(found.group(1)), value, name)
        ring = re.search(r"OBJECT += GRINGPOINTLATITUDE\n.*?VALUE += \(([^)]*)\)", core, re.S)
        self.assertEqual(sorted(float(v) for v in ring.group(1).split(",")),
                         sorted(float(lat[r, c]) for r in (0, -1) for c in (0, -1)))

    def test_smooth_bands_follow_the_true_position(self):
        pair = modis_granules.write_pair(self.folder, "MOD02HKM", scans=2, lat=-30, lon=170, ascending=True)
        data, _ = read(pair.granule, "EV_500_RefSB")
        truth = np.load(pair.truth)
        np.testing.assert_array_equal(data[2], np.round((truth["latitude"] + 90) * 300) + 2)
        np.testing.assert_array_equal(data[3], np.round((truth["longitude"] + 180) * 150) + 3)

    def test_every_storage_form_reads_back_as_written(self):
        # What the file's descriptors say of the data set's storage (special element codes of
        # the HDF specification) and, through pyhdf, the compression.
        expected = {"contiguous": (None, None), "chunked": (5, None), "deflate": (3, SDC.COMP_DEFLATE),
                    "chunked-deflate": (5, SDC.COMP_DEFLATE), "linked-blocks": (1, None),
                    "rle": (3, SDC.COMP_RLE), "skipping-huffman": (3, SDC.COMP_SKPHUFF)}
        plain = modis_granules.write_pair(os.path.join(self.folder, "plain"), "MOD021KM", scans=2)
        reference, _ = read(plain.granule, "EV_1KM_Emissive")
        for storage in STORAGE_FORMS:
            with self.subTest(storage):
                pair = modis_granules.write_pair(os.path.join(self.folder, storage), "MOD021KM", scans=2,
                                                 storage=storage)
                data, attributes = read(pair.granule, "EV_1KM_Emissive")
                np.testing.assert_array_equal(data, reference)
                self.assertEqual(attributes["_FillValue"], 65535)
                special, compression = expected[storage]
                self.assertEqual(special_codes(pair.granule), set() if special is None else {special})
                if compression is not None:
                    f = SD(pair.granule)
                    self.assertEqual(f.select("EV_1KM_Emissive").getcompress()[0], compression)
                    f.end()

    def test_damage_is_what_was_asked(self):
        missing = modis_granules.write_pair(os.path.join(self.folder, "missing"), scans=2, damage="missing-data-set")
        f = SD(missing.granule)
        self.assertNotIn("EV_1KM_Emissive", f.datasets())
        f.end()
        smaller = modis_granules.write_pair(os.path.join(self.folder, "size"), scans=3, damage="geolocation-size")
        self.assertEqual(read(smaller.geolocation, "Latitude")[0].shape, (20, 1354))
        self.assertEqual(read(smaller.granule, "EV_1KM_Emissive")[0].shape, (16, 30, 1354))
        whole = modis_granules.write_pair(os.path.join(self.folder, "whole"), scans=3)
        cut = modis_granules.write_pair(os.path.join(self.folder, "cut"), scans=3, damage="cut-short")
        self.assertAlmostEqual(os.path.getsize(cut.granule), os.path.getsize(whole.granule) * 0.6, delta=2)
        with self.assertRaises(HDF4Error):
            SD(cut.granule)


def special_codes(path):
    """The special element codes of the file's data sets (tag 702, scientific data)."""
    with open(path, "rb") as f:
        data = f.read()
    codes, offset = set(), 4
    while offset:
        count, following = struct.unpack(">hi", data[offset:offset + 6])
        for i in range(count):
            tag, _, start, _ = struct.unpack(">HHii", data[offset + 6 + 12 * i:offset + 18 + 12 * i])
            if tag == 0x4000 | 702:
                codes.add(struct.unpack(">h", data[start:start + 2])[0])
        offset = following
    return codes


class SyntheticGranuleParameterFile(TemporaryFolder):
    def test_lines_are_tervanta_s(self):
        pair = modis_granules.write_pair(self.folder, "MOD14", scans=1)
        path = modis_granules.write_parameter_file(pair, projection="ALBERS", pixel_size="1000",
                                                   aoi=("-10.5", "60", "30", "35.25"))
        folder = self.folder
        expected = [
            "INPUT_FILENAME = %s/MOD14.A2010183.0520.061.2010183141919.hdf" % folder,
            "GEOLOCATION_FILENAME = %s/MOD03.A2010183.0520.061.2010183123456.hdf" % folder,
            "INPUT_SDS_NAME = fire mask,1",
            "OUTPUT_SPATIAL_SUBSET_TYPE = LAT_LONG",
            "OUTPUT_SPACE_UPPER_LEFT_CORNER (LONG LAT) =  -10.5 60",
            "OUTPUT_SPACE_LOWER_RIGHT_CORNER (LONG LAT) = 30 35.25",
            "OUTPUT_FILENAME = %s/A2010183_res" % folder,
            "OUTPUT_FILE_FORMAT = GEOTIFF_FMT",
            "KERNEL_TYPE (CC/BI/NN) = NN",
            "OUTPUT_PROJECTION_NUMBER = ALBERS",
            "OUTPUT_PROJECTION_PARAMETER =  0.0 0.0 52.0 64.0 45.0 0.0 8500000.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 ",
            "OUTPUT_PROJECTION_SPHERE = 8",
            "OUTPUT_PIXEL_SIZE = 1000",
        ]
        with open(path, "rb") as f:
            self.assertEqual(f.read().decode("ascii"), "".join(line + "\r\n" for line in expected))

    def test_band_mask_and_no_subset(self):
        pair = modis_granules.write_pair(self.folder, "MOD02QKM", scans=1)
        lines = modis_granules.parameter_file_lines(pair, projection="SNSOID", bands="0 1")
        self.assertIn("INPUT_SDS_NAME = EV_250_RefSB,0 ,1", lines)
        self.assertIn("OUTPUT_PROJECTION_PARAMETER =   6370997.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 ",
                      lines)
        self.assertFalse(any(line.startswith(("OUTPUT_SPACE", "OUTPUT_PIXEL_SIZE")) for line in lines))


def main():
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(globals()[sys.argv[1]])
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    return ctest_status(result)


if __name__ == "__main__":
    sys.exit(main())
