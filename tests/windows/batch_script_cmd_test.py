#!/usr/bin/env python3
"""tervanta-batch.exe writes a batch script for a folder whose names hold spaces, %, &, ( ), ^ and
!; Wine's cmd runs it with a recording program standing in for swath2grid.exe and python.exe.
Every call must receive exactly the arguments and environment the script means, every del line
must remove exactly the file it names, and only after the call it depends on succeeded; the
progress and summary lines print names as they are.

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
# Selects bands 0, 1 and 4 of the sixteen; band 2's file, written but not selected, must stay.
MASK = "1 1 0 0 1 0 0 0 0 0 0 0 0 0 0 0"


def windows(path):
    """The path as Wine's Windows programs see it: the Unix root is drive Z:."""
    return "Z:" + path.replace("/", "\\")


def wine(*arguments, cwd=None):
    environment = dict(os.environ, WINEDEBUG="-all")
    return subprocess.run(["wine", *arguments], capture_output=True, cwd=cwd, env=environment)


def partial_stack(date):
    return date + "_res.partial.tif"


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
    # A failure shows the script's whole output, which names the step that went wrong.
    maxDiff = None

    def setUp(self):
        if shutil.which("wine") is None:
            self.skipTest("Wine is needed")
        self.root = tempfile.mkdtemp(prefix="tervanta cmd ")
        self.addCleanup(shutil.rmtree, self.root)
        self.source = self.make_folder("100% Terra & (Aqua) ^ granules!")
        self.mrt = self.make_folder("MRT %PATH% (x86) & ^tools/bin")
        self.make_folder("MRT %PATH% (x86) & ^tools/data")
        self.gdal = self.make_folder("FW Tools & (GDAL) 10%/bin")
        shutil.copy(RECORD_CALL, os.path.join(self.mrt, "swath2grid.exe"))
        # PATH leads to the gdal folder first, so "python" is the recorder placed there.
        shutil.copy(RECORD_CALL, os.path.join(self.gdal, "python.exe"))
        open(os.path.join(self.gdal, "gdal_merge.py"), "w").close()

    def make_folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path)
        return path

    def add_granules(self, granules, geolocation, dates):
        for name in granules + geolocation:
            open(os.path.join(self.source, name), "w").close()
        # What swath2grid would have written.
        for date in dates:
            for band in (0, 1, 2):
                open(os.path.join(self.source, self.band_file(date, band)), "w").close()

    @staticmethod
    def band_file(date, band):
        return "%s_res_EV_1KM_Emissive_b%d.tif" % (date, band)

    def fail_on(self, folder, mark):
        with open(os.path.join(folder, "fail-on.txt"), "w") as marks:
            marks.write(mark + "\n")

    def create_batch(self):
        made = wine(TERVANTA_BATCH, "--product", "MOD021KM", "--bands", MASK, "--script", "bat",
                    "--mrt", windows(self.mrt), "--gdal", windows(self.gdal), windows(self.source))
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        self.assertTrue(made.stdout.startswith(b"Done!"), made.stdout)

    def test_every_call_gets_its_exact_arguments_and_environment(self):
        self.add_granules(GRANULES, GEOLOCATION, DATES)
        self.create_batch()
        # A killed run left half a stack, which gdal_merge.py would update rather than replace.
        with open(os.path.join(self.source, partial_stack(DATES[0])), "w") as stale:
            stale.write("half a stack\n")

        script = os.path.join(self.source, "!process-modis.bat")
        with open(script, "rb") as file:
            content = file.read()
        self.assertTrue(content.endswith(b"\r\n"))
        self.assertNotIn(b"\n", content.replace(b"\r\n", b""))
        self.assertNotIn(b"\r", content.replace(b"\r\n", b""))

        ran = wine("cmd", "/c", "!process-modis.bat", cwd=self.source)
        self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
        self.assertTrue(ran.stdout.endswith(b"Finished: reprojected 2 of 2 granules, stacked 2 of 2. Nothing failed.\r\n"),
                        ran.stdout)

        source, mrt, gdal = windows(self.source) + "\\", windows(self.mrt) + "\\", windows(self.gdal) + "\\"
        mrt_data = mrt[: -len("bin\\")] + "data\\"
        python_path = gdal[: -len("bin\\")] + "pymod"

        swath2grid = read_calls(self.mrt)
        self.assertEqual([call["args"] for call in swath2grid],
                         [["-pf=" + source + name[: -len(".hdf")] + ".prm"] for name in GRANULES])
        python = read_calls(self.gdal)
        self.assertEqual([call["args"] for call in python],
                         [[gdal + "gdal_merge.py", "-o", source + partial_stack(date),
                           source + date + "_res_EV_1KM_Emissive_b0.tif", source + date + "_res_EV_1KM_Emissive_b1.tif",
                           source + date + "_res_EV_1KM_Emissive_b4.tif", "-separate"] for date in DATES])
        for call in swath2grid + python:
            self.assertEqual(call["env"]["MRTDATADIR"], mrt_data)
            self.assertEqual(call["env"]["PYTHONPATH"], python_path)
            self.assertTrue(call["env"]["PATH"].startswith(gdal + ";"), call["env"]["PATH"])
            self.assertNotIn('"', call["env"]["PATH"])

        # The stacks were moved into place; the del lines removed the parameter files and the
        # selected bands' files, nothing else.
        left = sorted(os.listdir(self.source))
        expected = GRANULES + GEOLOCATION + ["!process-modis.bat"]
        expected += [self.band_file(date, 2) for date in DATES] + [date + "_res.tif" for date in DATES]
        self.assertEqual(left, sorted(expected))
        with open(os.path.join(self.source, DATES[0] + "_res.tif")) as stack:
            self.assertEqual(stack.read(), "written by the recorder\n")

    def test_failed_steps_keep_their_files_and_names_print_as_they_are(self):
        names = ["MOD021KM.A2010183.0520.005.2010183141919", "MOD021KM.A2010184.0610.005.2010184141919 & (copy) 100%! ^",
                 "MOD021KM.A2010185.0700.005.20101851 a%b%c! (x86)"]
        dates = ["A2010183", "A2010184", "A2010185"]
        geolocation = ["MOD03.%s.005.2010183123456.hdf" % name[len("MOD021KM."):][:len("A2010183.0520")]
                       for name in names]
        self.add_granules([name + ".hdf" for name in names], geolocation, dates)
        self.fail_on(self.mrt, "A2010184")  # the second granule's reprojection
        self.fail_on(self.gdal, partial_stack("A2010185"))  # the third granule's stack
        self.create_batch()

        ran = wine("cmd", "/c", "!process-modis.bat", cwd=self.source)
        self.assertEqual(ran.returncode, 1, ran.stdout + ran.stderr)
        # The REM line comes before "@echo off", so cmd echoes it after its prompt.
        printed = ran.stdout.decode("utf-8").split("\r\n")
        with open(os.path.join(self.source, "!process-modis.bat"), "rb") as script:
            rem_line = script.readline().decode("ascii").rstrip("\r\n")
        self.assertEqual([printed[0], printed[1].rstrip()], ["", windows(self.source) + ">" + rem_line])
        self.assertEqual(printed[2:], [
            "Reprojecting 1 of 3: " + names[0],
            "Reprojecting 2 of 3: " + names[1],
            "Reprojecting 3 of 3: " + names[2],
            "Stacking 1 of 3: A2010183_res.tif",
            "Stacking 3 of 3: A2010185_res.tif",
            "Finished: reprojected 2 of 3 granules, stacked 1 of 3. Failed: %s (reprojection), %s (stacking)."
            % (names[1], names[2]),
            ""])

        # No stack was tried for the granule that was not reprojected.
        self.assertEqual([call["args"][2] for call in read_calls(self.gdal)],
                         [windows(self.source) + "\\" + partial_stack(date) for date in ("A2010183", "A2010185")])
        kept = [names[1] + ".prm", "A2010183_res.tif"]
        kept += [self.band_file(date, band) for date in dates[1:] for band in (0, 1)]
        expected = [name + ".hdf" for name in names] + geolocation + ["!process-modis.bat"] + kept
        expected += [self.band_file(date, 2) for date in dates]
        self.assertEqual(sorted(os.listdir(self.source)), sorted(expected))

    def test_the_summary_names_ten_failures_then_counts_the_rest(self):
        names = ["MOD021KM.A2011%03d.0520.005.2011001141919" % day for day in range(1, 13)]
        dates = ["A2011%03d" % day for day in range(1, 13)]
        self.add_granules([name + ".hdf" for name in names],
                          ["MOD03.%s.0520.005.2011001123456.hdf" % date for date in dates], dates)
        self.fail_on(self.gdal, "_res.partial.tif")
        self.create_batch()
        ran = wine("cmd", "/c", "!process-modis.bat", cwd=self.source)
        self.assertEqual(ran.returncode, 1, ran.stdout + ran.stderr)
        self.assertEqual(ran.stdout.decode("utf-8").split("\r\n")[-2],
                         "Finished: reprojected 12 of 12 granules, stacked 0 of 12. Failed: "
                         + ", ".join(name + " (stacking)" for name in names[:10]) + " and 2 more.",
                         ran.stdout.decode("utf-8"))


if __name__ == "__main__":
    RECORD_CALL = sys.argv.pop(2)
    TERVANTA_BATCH = sys.argv.pop(1)
    unittest.main(verbosity=2)
