#!/usr/bin/python3
"""The shell script, run by dash with a swath2grid stand-in and Debian's real gdal_merge.py,
leaves one stack per granule with the selected bands in ascending order, and removes what it
was asked to remove.

Usage: shell_script_gdal_test.py TERVANTA_BATCH
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from osgeo import gdal

gdal.UseExceptions()

TERVANTA_BATCH = None
HERE = os.path.dirname(os.path.abspath(__file__))
GDAL_MERGE = "/usr/bin/gdal_merge.py"


class ShellScriptWithRealGdal(unittest.TestCase):
    def setUp(self):
        if shutil.which("dash") is None or not os.path.exists(GDAL_MERGE):
            self.skipTest("dash and Debian's gdal_merge.py are needed")
        self.root = tempfile.mkdtemp(prefix="tervanta e2e ")
        self.addCleanup(shutil.rmtree, self.root)
        mrt_bin = os.path.join(self.root, "MRT Swath", "bin")
        os.makedirs(mrt_bin)
        os.makedirs(os.path.join(self.root, "MRT Swath", "data"))
        self.swath2grid = os.path.join(mrt_bin, "swath2grid")
        shutil.copy(os.path.join(HERE, "swath2grid_standin.py"), self.swath2grid)
        os.chmod(self.swath2grid, 0o755)

    def make_folder(self, name, files):
        folder = os.path.join(self.root, name)
        os.makedirs(folder)
        for file in files:
            open(os.path.join(folder, file), "w").close()
        return folder

    def run_tool(self, folder, *options):
        command = [TERVANTA_BATCH, "--script", "sh", "--mrt", os.path.dirname(self.swath2grid),
                   "--gdal", os.path.dirname(GDAL_MERGE), *options, folder]
        result = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        script = os.path.join(folder, "process-modis.sh")
        self.assertTrue(os.access(script, os.X_OK))
        # Debian's python3 has GDAL's module; another python3 may come first on PATH.
        environment = dict(os.environ, PYTHON="/usr/bin/python3")
        ran = subprocess.run(["dash", script], capture_output=True, text=True, env=environment, cwd=self.root)
        self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
        return sorted(os.listdir(folder))

    def assert_stack(self, path, values):
        dataset = gdal.Open(path)
        self.assertEqual(dataset.RasterCount, len(values))
        for index, value in enumerate(values, start=1):
            band = dataset.GetRasterBand(index).ReadAsArray()
            self.assertTrue((band == value).all(), "band %d of %s is not %d" % (index, path, value))

    def test_partial_mask_in_a_folder_with_spaces_and_a_quote(self):
        granules = ["MOD021KM.A2010183.0520.005.2010183141919.hdf", "MOD021KM.A2010184.0610.005.2010184141919.hdf"]
        geolocation = ["MOD03.A2010183.0520.005.2010183123456.hdf", "MOD03.A2010184.0610.005.2010184123456.hdf"]
        folder = self.make_folder("it's MODIS (Terra) & co", granules + geolocation)
        mask = "1 0 1 0 0 0 0 0 0 0 0 0 0 0 0 1"
        left = self.run_tool(folder, "--product", "MOD021KM", "--bands", mask)
        self.assertEqual(left, sorted(["A2010183_res.tif", "A2010184_res.tif", "process-modis.sh"] + granules + geolocation))
        for stack in ("A2010183_res.tif", "A2010184_res.tif"):
            self.assert_stack(os.path.join(folder, stack), [1, 3, 16])

    def test_fire_granules_stack_their_single_layer(self):
        folder = self.make_folder("fire", ["MOD14.A2010183.0520.005.2010183141919.hdf",
                                           "MOD03.A2010183.0520.005.2010183123456.hdf"])
        left = self.run_tool(folder, "--product", "MOD14", "--keep-params")
        self.assertIn("MOD14.A2010183.0520.005.2010183141919.prm", left)
        self.assertNotIn("A2010183_res_fire_mask.tif", left)
        self.assert_stack(os.path.join(folder, "A2010183_res.tif"), [7])

    def test_granules_of_one_day_keep_their_band_files_when_asked(self):
        folder = self.make_folder("one day", ["MOD02QKM.A2010183.0520.005.1.hdf", "MOD03.A2010183.0520.005.2.hdf",
                                              "MOD02QKM.A2010183.0525.005.1.hdf", "MOD03.A2010183.0525.005.2.hdf"])
        left = self.run_tool(folder, "--product", "MOD02QKM", "--bands", "0 1", "--keep-bands")
        self.assertIn("A2010183_0520_res_EV_250_RefSB_b1.tif", left)
        self.assertNotIn("MOD02QKM.A2010183.0520.005.1.prm", left)
        self.assert_stack(os.path.join(folder, "A2010183_0520_res.tif"), [2])
        self.assert_stack(os.path.join(folder, "A2010183_0525_res.tif"), [2])


if __name__ == "__main__":
    TERVANTA_BATCH = sys.argv.pop(1)
    unittest.main(verbosity=2)
