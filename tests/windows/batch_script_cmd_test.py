#!/usr/bin/env python3
"""tervanta-batch.exe writes a batch script for a folder whose names hold spaces, %, &, ( ), ^ and
a quote-free mix of both; Wine's cmd runs it with a recording program standing in for
swath2grid.exe and python.exe. Every call must receive exactly the arguments and environment the
script means, and every del line must remove exactly the file it names.

Usage: batch_script_cmd_test.py TERVANTA_BATCH_EXE RECORD_CALL_EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TERVANTA_BATCH = None
RECORD_CALL = None

GRANULES = ["MOD021KM.A2010183.0520.005.2010183141919.hdf", "MOD021KM.A2010184.0610.005.2010184141919.hdf"]
GEOLOCATION = ["MOD03.A2010183.0520.005.2010183123456.hdf", "MOD03.A2010184.0610.005.2010184123456.hdf"]
DATES = ["A2010183", "A2010184"]


def windows(path):
    """The path as Wine's Windows programs see it: the Unix root is drive Z:."""
    return "Z:" + path.replace("/", "\\")


def wine(*arguments, cwd=None):
    environment = dict(os.environ, WINEDEBUG="-all")
    return subprocess.run(["wine", *arguments], capture_output=True, cwd=cwd, env=environment)


def read_calls(folder):
    calls = []
    path = os.path.join(folder, "calls.log")
    if not os.path.exists(path):
        return calls
    with open(path, encoding="utf-8") as log:
        call = None
        for line in log.read().split("\n"):
            if line.startswith("program="):
                call = {"program": line[len("program="):], "args": [], "env": {}}
            elif line.startswith("arg="):
                call["args"].append(line[len("arg="):])
            elif line == "end":
                calls.append(call)
            elif line:
                name, _, value = line.partition("=")
                call["env"][name] = value if "=" in line else None
    return calls


class BatchScriptRunByCmd(unittest.TestCase):
    def setUp(self):
        if shutil.which("wine") is None:
            self.skipTest("Wine is needed")
        self.root = tempfile.mkdtemp(prefix="tervanta cmd ")
        self.addCleanup(shutil.rmtree, self.root)
        self.source = self.make_folder("100% Terra & (Aqua) ^ granules")
        self.mrt = self.make_folder("MRT %PATH% (x86) & ^tools/bin")
        self.make_folder("MRT %PATH% (x86) & ^tools/data")
        self.gdal = self.make_folder("FW Tools & (GDAL) 10%/bin")
        shutil.copy(RECORD_CALL, os.path.join(self.mrt, "swath2grid.exe"))
        # PATH leads to the gdal folder first, so "python" is the recorder placed there.
        shutil.copy(RECORD_CALL, os.path.join(self.gdal, "python.exe"))
        open(os.path.join(self.gdal, "gdal_merge.py"), "w").close()
        for name in GRANULES + GEOLOCATION:
            open(os.path.join(self.source, name), "w").close()
        # What swath2grid would have written; band 2 is not selected, so its file must stay.
        for date in DATES:
            for band in (0, 1, 2):
                open(os.path.join(self.source, "%s_res_EV_1KM_Emissive_b%d.tif" % (date, band)), "w").close()

    def make_folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path)
        return path

    def test_every_call_gets_its_exact_arguments_and_environment(self):
        made = wine(TERVANTA_BATCH, "--product", "MOD021KM", "--bands", "1 1 0 0 1 0 0 0 0 0 0 0 0 0 0 0",
                    "--script", "bat", "--mrt", windows(self.mrt), "--gdal", windows(self.gdal), windows(self.source))
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        self.assertTrue(made.stdout.startswith(b"Done!"), made.stdout)

        script = os.path.join(self.source, "!process-modis.bat")
        with open(script, "rb") as file:
            content = file.read()
        self.assertTrue(content.endswith(b"\r\n"))
        self.assertNotIn(b"\n", content.replace(b"\r\n", b""))
        self.assertNotIn(b"\r", content.replace(b"\r\n", b""))

        ran = wine("cmd", "/c", "!process-modis.bat", cwd=self.source)
        self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)

        source, mrt, gdal = windows(self.source) + "\\", windows(self.mrt) + "\\", windows(self.gdal) + "\\"
        mrt_data = mrt[: -len("bin\\")] + "data\\"
        python_path = gdal[: -len("bin\\")] + "pymod"

        swath2grid = read_calls(self.mrt)
        self.assertEqual([call["args"] for call in swath2grid],
                         [["-pf=" + source + name[: -len(".hdf")] + ".prm"] for name in GRANULES])
        python = read_calls(self.gdal)
        self.assertEqual([call["args"] for call in python],
                         [[gdal + "gdal_merge.py", "-o", source + date + "_res.tif",
                           source + date + "_res_EV_1KM_Emissive_b0.tif", source + date + "_res_EV_1KM_Emissive_b1.tif",
                           source + date + "_res_EV_1KM_Emissive_b4.tif", "-separate"] for date in DATES])
        for call in swath2grid + python:
            self.assertEqual(call["env"]["MRTDATADIR"], mrt_data)
            self.assertEqual(call["env"]["PYTHONPATH"], python_path)
            self.assertTrue(call["env"]["PATH"].startswith(gdal + ";"), call["env"]["PATH"])
            self.assertNotIn('"', call["env"]["PATH"])

        # The del lines removed the parameter files and the selected bands' files, nothing else.
        left = sorted(os.listdir(self.source))
        expected = GRANULES + GEOLOCATION + ["!process-modis.bat"]
        expected += ["%s_res_EV_1KM_Emissive_b%d.tif" % (date, band) for date in DATES for band in (2,)]
        self.assertEqual(left, sorted(expected))


if __name__ == "__main__":
    RECORD_CALL = sys.argv.pop(2)
    TERVANTA_BATCH = sys.argv.pop(1)
    unittest.main(verbosity=2)
