#!/usr/bin/env python3
"""GDAL as Windows analysts have it: QGIS's standalone install, OSGeo4W's install and FWTools, each
at its usual place in a Wine installation of the test's own and with the files that matter: QGIS's
and OSGeo4W's bin\\o4w_env.bat with its etc\\ini scripts, and a Python (the tool stand-in) that
stacks only in the environment its installation makes. With the GDAL folder set where browsing to
gdal_merge.py leads, the batch script run by Wine's cmd and tervanta-batch.exe --run must stack
every granule with each installation, and say which one they found.

Usage: gdal_installations_test.py TERVANTA_BATCH_EXE TOOL_STANDIN_EXE
"""
import os
import shutil
import sys
import unittest

from own_wine_prefix import OwnWinePrefix

TERVANTA_BATCH = None
TOOL_STANDIN = None

GRANULES = ["MOD021KM.A2010183.0520.005.2010183141919.hdf", "MOD03.A2010183.0520.005.2010183123456.hdf",
            "MOD021KM.A2010184.0610.005.2010184141919.hdf", "MOD03.A2010184.0610.005.2010184123456.hdf"]
STACKS = ["A2010183_res.tif", "A2010184_res.tif"]
MASK = "1 1 0 0 1 0 0 0 0 0 0 0 0 0 0 0"
MRT = "C:\\MRTSwath\\bin"
FINISHED = "Finished: reprojected 2 of 2 granules, stacked 2 of 2. Nothing failed."

# What QGIS's and OSGeo4W's o4w_env.bat do: the root from the script's own place, PATH anew, then
# every etc\ini script. The real one loops over "%OSGEO4W_ROOT%\etc\ini\*.bat", a quoted wildcard
# for which Wine 8's cmd finds no file, so this one loops inside etc\ini.
O4W_ENV = r"""@echo off
set "OSGEO4W_ROOT=%~dp0"
set "OSGEO4W_ROOT=%OSGEO4W_ROOT:~0,-5%"
set "PATH=%OSGEO4W_ROOT%\bin;%WINDIR%\system32;%WINDIR%;%WINDIR%\system32\WBem"
pushd "%OSGEO4W_ROOT%\etc\ini"
for %%f in (*.bat) do call "%%f"
popd
"""
ETC_INI = {
    "gdal.bat": r'set "GDAL_DATA=%OSGEO4W_ROOT%\apps\gdal\share\gdal"',
    "proj.bat": r'set "PROJ_LIB=%OSGEO4W_ROOT%\share\proj"',
    "python3.bat": r'set "PYTHONHOME=%OSGEO4W_ROOT%\apps\Python312"',
}


class Installation:
    """root, gdal_merge.py's folder and the Python below it, as Windows paths."""

    def __init__(self, kind, root, merge_folder, python):
        self.kind, self.root, self.python = kind, root, root + "\\" + python
        self.merge_folder = root + "\\" + merge_folder + "\\"

    def needed_environment(self):
        """What the installation's Python needs, as the stand-in's environment.txt lines."""
        if self.kind == "FWTools":
            return ["PYTHONPATH=%s\\pymod" % self.root, "PATH=%s\\bin\\;*" % self.root]
        return ["OSGEO4W_ROOT=" + self.root, "PYTHONHOME=%s\\apps\\Python312" % self.root,
                "GDAL_DATA=%s\\apps\\gdal\\share\\gdal" % self.root, "PROJ_LIB=%s\\share\\proj" % self.root,
                "PATH=%s\\bin;C:\\windows\\system32;*" % self.root]

    def report_line(self):
        return "GDAL: %s at %s" % ("FWTools" if self.kind == "FWTools" else "QGIS/OSGeo4W", self.root)


INSTALLATIONS = [
    Installation("QGIS", "C:\\Program Files\\QGIS 3.34.1", "apps\\Python312\\Scripts", "bin\\python3.exe"),
    Installation("OSGeo4W", "C:\\OSGeo4W", "apps\\Python312\\Scripts", "bin\\python3.exe"),
    Installation("FWTools", "C:\\Program Files\\FWTools2.4.7", "bin", "bin\\python.exe"),
]


class GdalInstallationsUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine_prefix = OwnWinePrefix()
        cls.lay_program(MRT + "\\swath2grid.exe")
        os.makedirs(cls.on_drive("C:\\MRTSwath\\data"))
        for installation in INSTALLATIONS:
            cls.lay_installation(installation)

    @classmethod
    def tearDownClass(cls):
        cls.wine_prefix.remove()

    @classmethod
    def on_drive(cls, windows_path):
        """Where a path on drive C: of the test's Wine installation is on this machine."""
        return os.path.join(cls.wine_prefix.drive_c, *windows_path[len("C:\\"):].split("\\"))

    @classmethod
    def write(cls, windows_path, text):
        path = cls.on_drive(windows_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="\r\n") as file:
            file.write(text)

    @classmethod
    def lay_program(cls, windows_path):
        path = cls.on_drive(windows_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(TOOL_STANDIN, path)

    @classmethod
    def lay_installation(cls, installation):
        cls.write(installation.merge_folder + "gdal_merge.py", "")
        cls.lay_program(installation.python)
        cls.write(installation.root + "\\bin\\environment.txt", "\n".join(installation.needed_environment()) + "\n")
        if installation.kind != "FWTools":
            cls.write(installation.root + "\\bin\\o4w_env.bat", O4W_ENV)
            for name, line in ETC_INI.items():
                cls.write(installation.root + "\\etc\\ini\\" + name, line + "\n")

    def setUp(self):
        self.start_afresh()

    def start_afresh(self):
        """The granules alone in their folder, and no call recorded yet."""
        self.source = "C:\\Users\\analyst\\MODIS July 2010 (Terra)"
        shutil.rmtree(self.on_drive(self.source), ignore_errors=True)
        for program in [MRT + "\\swath2grid.exe"] + [installation.python for installation in INSTALLATIONS]:
            shutil.rmtree(os.path.join(os.path.dirname(self.on_drive(program)), "calls"), ignore_errors=True)
        for name in GRANULES:
            self.write(self.source + "\\" + name, "")

    def tervanta_batch(self, installation, *options):
        made = self.wine_prefix.wine(TERVANTA_BATCH, "--product", "MOD021KM", "--bands", MASK, "--mrt", MRT, "--gdal",
                                     installation.merge_folder, *options, self.source)
        printed = made.stdout.decode().split("\r\n")
        self.assertTrue(printed[0] == "Done!" and installation.report_line() in printed,
                        made.stdout + made.stderr)
        return made, printed

    def assert_stacked_by(self, installation):
        stacks = sorted(name for name in os.listdir(self.on_drive(self.source)) if name.endswith("_res.tif"))
        self.assertEqual(stacks, STACKS)
        calls_folder = os.path.join(os.path.dirname(self.on_drive(installation.python)), "calls")
        first_arguments = []
        for record in sorted(os.listdir(calls_folder)):
            with open(os.path.join(calls_folder, record)) as lines:
                first_arguments += [line[len("arg="):].rstrip("\n") for line in lines if line.startswith("arg=")][:1]
        self.assertEqual(first_arguments, [installation.merge_folder + "gdal_merge.py"] * len(STACKS))

    def test_its_python_stacks_only_in_the_environment_its_installation_makes(self):
        for installation in INSTALLATIONS:
            with self.subTest(installation.kind):
                band = self.source + "\\band.tif"
                self.write(band, "")
                stack = self.source + "\\stack.tif"
                ran = self.wine_prefix.wine(installation.python, installation.merge_folder + "gdal_merge.py", "-o",
                                            stack, band, "-separate")
                self.assertEqual(ran.returncode, 1, ran.stdout + ran.stderr)
                self.assertIn(b"No module named gdal_merge", ran.stderr)
                self.assertFalse(os.path.exists(self.on_drive(stack)))

    def test_the_batch_script_run_by_cmd_stacks_with_each_installation(self):
        for installation in INSTALLATIONS:
            with self.subTest(installation.kind):
                self.start_afresh()
                self.tervanta_batch(installation, "--script", "bat")
                ran = self.wine_prefix.wine("cmd", "/c", "!process-modis.bat", cwd=self.on_drive(self.source))
                self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
                self.assertTrue(ran.stdout.decode().endswith(FINISHED + "\r\n"), ran.stdout + ran.stderr)
                self.assert_stacked_by(installation)

    def test_run_stacks_with_each_installation(self):
        for installation in INSTALLATIONS:
            with self.subTest(installation.kind):
                self.start_afresh()
                ran, printed = self.tervanta_batch(installation, "--run", "--jobs", "2")
                self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
                self.assertIn(FINISHED, printed, ran.stdout + ran.stderr)
                self.assert_stacked_by(installation)


if __name__ == "__main__":
    if shutil.which("wine") is None or shutil.which("wineboot") is None:
        sys.exit("wine and wineboot are needed (Debian's wine)")
    TOOL_STANDIN = sys.argv.pop(2)
    TERVANTA_BATCH = sys.argv.pop(1)
    unittest.main(verbosity=2)
