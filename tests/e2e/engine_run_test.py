#!/usr/bin/python3
"""With Tervanta's engine a machine that has neither MRTSwath nor GDAL stacks every granule:
tervanta-batch --run, and the script it writes run by the platform's shell (sh, or Wine's cmd for
the Windows build), call the tervanta-swath installed beside tervanta-batch, and every stack, as
GDAL reads it, holds the selected bands of its granule.

Usage: engine_run_test.py TERVANTA_BATCH [EMULATOR...]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from osgeo import gdal

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "engine"))
import modis_granules  # noqa: E402

gdal.UseExceptions()

PROGRAM = None    # the command that runs tervanta-batch
WINDOWS = False   # the Windows build, run by Wine
SCANS = 4         # 40 km along track: every scan angle in little time
KEYS = ["A2010183.0520", "A2010183.0525"]
MASK = "1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 1"
BANDS = 3


def native(path):
    """The path as the program sees it: Wine's Windows programs see the Unix root as drive Z:."""
    return "Z:" + path.replace("/", "\\") if WINDOWS else path


class EngineRun(unittest.TestCase):
    def setUp(self):
        # No MRTSwath, no GDAL folder: the engine is all there is.
        self.folder = tempfile.mkdtemp(prefix="tervanta engine ")
        self.addCleanup(shutil.rmtree, self.folder)
        for key in KEYS:
            modis_granules.write_pair(self.folder, scans=SCANS, key=key)

    def batch(self, *options):
        arguments = ["--product", "MOD021KM", "--bands", MASK, "--projection", "geographic", *options,
                     native(self.folder)]
        return subprocess.run(PROGRAM + arguments, capture_output=True, text=True, timeout=600)

    def assert_stacked(self, output):
        stacks = sorted(name for name in os.listdir(self.folder) if name.endswith(".tif"))
        self.assertEqual(stacks, ["A2010183_0520_res.tif", "A2010183_0525_res.tif"], output)
        for stack in stacks:
            data = gdal.Open(os.path.join(self.folder, stack))
            self.assertEqual(data.RasterCount, BANDS)
            band = data.GetRasterBand(1)
            self.assertEqual(band.GetNoDataValue(), 65535)
            values = band.ReadAsArray()
            self.assertTrue((values != 65535).any(), stack + " holds nothing but fill")

    def test_run_stacks_every_granule_with_the_engine(self):
        result = self.batch("--run", "--jobs", "2")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Finished: reprojected 2 of 2 granules, stacked 2 of 2. Nothing failed.", result.stdout)
        self.assert_stacked(result.stdout)
        self.assertFalse([name for name in os.listdir(self.folder) if name.endswith(".prm")])

    def test_script_stacks_every_granule_with_the_engine(self):
        result = self.batch("--script", "bat" if WINDOWS else "sh")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        if WINDOWS:
            run = subprocess.run(["wine", "cmd", "/c", "!process-modis.bat"], cwd=self.folder, capture_output=True,
                                 text=True, timeout=600, env=dict(os.environ, WINEDEBUG="-all"))
        else:
            run = subprocess.run(["dash", "process-modis.sh"], cwd=self.folder, capture_output=True, text=True,
                                 timeout=600)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Finished: reprojected 2 of 2 granules, stacked 2 of 2. Nothing failed.", run.stdout)
        self.assert_stacked(run.stdout)


if __name__ == "__main__":
    PROGRAM = sys.argv[2:] + [sys.argv[1]]
    WINDOWS = sys.argv[1].lower().endswith(".exe")
    del sys.argv[1:]
    unittest.main(verbosity=2)
