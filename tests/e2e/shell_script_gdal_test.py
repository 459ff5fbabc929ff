#!/usr/bin/python3
"""The shell script, run by dash with a swath2grid stand-in and Debian's real gdal_merge.py,
leaves one stack per granule with the selected bands in ascending order, and removes what it
was asked to remove. When a step fails, the script keeps every file of that granule, goes on
with the others, names the failure in its summary and exits 1.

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


class ShellScriptFixture(unittest.TestCase):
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

    def run_script(self, folder, *options, python="/usr/bin/python3"):
        """Writes the batch for folder, runs its script under dash and returns how it ended."""
        command = [TERVANTA_BATCH, "--script", "sh", "--mrt", os.path.dirname(self.swath2grid),
                   "--gdal", os.path.dirname(GDAL_MERGE), *options, folder]
        result = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        script = os.path.join(folder, "process-modis.sh")
        self.assertTrue(os.access(script, os.X_OK))
        # Debian's python3 has GDAL's module; another python3 may come first on PATH.
        environment = dict(os.environ, PYTHON=python)
        return subprocess.run(["dash", script], capture_output=True, text=True, env=environment, cwd=self.root)

    def run_tool(self, folder, *options):
        ran = self.run_script(folder, *options)
        self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
        self.assertTrue(ran.stdout.endswith(". Nothing failed.\n"), ran.stdout)
        return sorted(os.listdir(folder))

    def assert_stack(self, path, values):
        dataset = gdal.Open(path)
        self.assertEqual(dataset.RasterCount, len(values))
        for index, value in enumerate(values, start=1):
            band = dataset.GetRasterBand(index).ReadAsArray()
            self.assertTrue((band == value).all(), "band %d of %s is not %d" % (index, path, value))



class ShellScriptWithRealGdal(ShellScriptFixture):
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


GRANULES = ["MOD021KM.A2010183.0520.005.2010183141919", "MOD021KM.A2010184.0610.005.2010184141919",
            "MOD021KM.A2010185.0700.005.2010185141919"]
GEOLOCATION = ["MOD03.A2010183.0520.005.2010183123456.hdf", "MOD03.A2010184.0610.005.2010184123456.hdf",
               "MOD03.A2010185.0700.005.2010185123456.hdf"]
DAYS = ["A2010183", "A2010184", "A2010185"]
MASK = "1 0 1"


class ShellScriptAfterFailedSteps(ShellScriptFixture):
    """Three granules; the middle one's step fails. Band files are b0 and b2 of the mask."""

    def setUp(self):
        super().setUp()
        self.folder = self.make_folder("three days", [granule + ".hdf" for granule in GRANULES] + GEOLOCATION)

    def band_files(self, day):
        return [day + "_res_EV_1KM_Emissive_b%d.tif" % band for band in (0, 2)]

    def cleaned_up(self, index):
        return [GRANULES[index] + ".hdf", GEOLOCATION[index], DAYS[index] + "_res.tif"]

    def inputs(self, index):
        return [GRANULES[index] + ".hdf", GEOLOCATION[index]]

    def assert_ended(self, ran, files, summary):
        self.assertEqual(ran.returncode, 1, ran.stdout + ran.stderr)
        self.assertEqual(ran.stdout.splitlines()[-1], summary)
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(files + ["process-modis.sh"]))

    def test_a_failed_reprojection_keeps_its_parameter_file_and_band_files_and_is_not_stacked(self):
        with open(os.path.join(os.path.dirname(self.swath2grid), "fail-on.txt"), "w") as marks:
            marks.write(GRANULES[1] + ".hdf\n")
        ran = self.run_script(self.folder, "--product", "MOD021KM", "--bands", MASK)
        # The stand-in broke off after its first band file.
        kept = self.inputs(1) + [GRANULES[1] + ".prm", self.band_files(DAYS[1])[0]]
        self.assert_ended(ran, self.cleaned_up(0) + self.cleaned_up(2) + kept,
                          "Finished: reprojected 2 of 3 granules, stacked 2 of 3. "
                          "Failed: %s (reprojection)." % GRANULES[1])
        self.assertNotIn("Stacking 2 of 3", ran.stdout)
        self.assertIn("Stacking 3 of 3: A2010185_res.tif", ran.stdout.splitlines())
        self.assert_stack(os.path.join(self.folder, "A2010185_res.tif"), [1, 3])

    def test_a_failed_stack_keeps_its_band_files(self):
        python = os.path.join(self.root, "python")
        with open(python, "w") as stand_in:
            stand_in.write("#!/bin/sh\n"
                           "case \"$*\" in *A2010184_res.partial.tif*) echo 'python: failing on purpose' >&2; exit 1;; esac\n"
                           "exec /usr/bin/python3 \"$@\"\n")
        os.chmod(python, 0o755)
        ran = self.run_script(self.folder, "--product", "MOD021KM", "--bands", MASK, python=python)
        self.assert_ended(ran, self.cleaned_up(0) + self.cleaned_up(2) + self.inputs(1) + self.band_files(DAYS[1]),
                          "Finished: reprojected 3 of 3 granules, stacked 2 of 3. "
                          "Failed: %s (stacking)." % GRANULES[1])

    def test_a_missing_python_keeps_every_band_file(self):
        ran = self.run_script(self.folder, "--product", "MOD021KM", "--bands", MASK,
                              python=os.path.join(self.root, "no such python"))
        files = [file for index in range(3) for file in self.inputs(index) + self.band_files(DAYS[index])]
        self.assert_ended(ran, files, "Finished: reprojected 3 of 3 granules, stacked 0 of 3. Failed: "
                          + ", ".join(granule + " (stacking)" for granule in GRANULES) + ".")

    def test_the_summary_names_ten_failures_then_counts_the_rest(self):
        fire = ["MOD14.A2011%03d.0520.005.2011001141919" % day for day in range(1, 13)]
        folder = self.make_folder("a dozen", [granule + ".hdf" for granule in fire]
                                  + ["MOD03.A2011%03d.0520.005.2011001123456.hdf" % day for day in range(1, 13)])
        ran = self.run_script(folder, "--product", "MOD14", python=os.path.join(self.root, "no such python"))
        self.assertEqual(ran.returncode, 1, ran.stdout + ran.stderr)
        self.assertEqual(ran.stdout.splitlines()[-1], "Finished: reprojected 12 of 12 granules, stacked 0 of 12. Failed: "
                         + ", ".join(granule + " (stacking)" for granule in fire[:10]) + " and 2 more.")


if __name__ == "__main__":
    TERVANTA_BATCH = sys.argv.pop(1)
    unittest.main(verbosity=2)
