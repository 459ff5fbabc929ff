#!/usr/bin/env python3
"""The Windows installer and portable zip in dist/ as an analyst uses them, under Wine, in a Wine
prefix of the test's own: the installer's file properties show its version, it runs silently (/S)
into Program Files with a Start-menu folder and an entry among the installed programs, the
installed tervanta-batch.exe shows its version and writes a batch, and the silent uninstaller
removes every file it installed while the analyst's settings, generated files and own files stay.
The zip holds the same files and runs from any folder.

Usage: windows_package_test.py DIST_DIR WINDOWS_BUILD_DIR [TEST_NAME...]

WINDOWS_BUILD_DIR is the build the packages were made from: when it made tervanta.exe, the
packages must hold it and the Start menu must link to it.
"""
import ntpath
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import package_testing

DIST = None
WINDOWS_BUILD = None
INSTALL_FOLDER = r"C:\Program Files\Tervanta"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tervanta"
SETTINGS_KEY = r"HKCU\Software\VB and VBA Program Settings\Tervanta\Directories"
# The uninstaller copies itself to a temporary folder and returns at once; the copy removes the
# files a few seconds later.
UNINSTALL_SECONDS = 60
WINE_CALL_SECONDS = 120
SERVER_LINGER_SECONDS = 60

wine_prefix = None


def installer_file():
    return package_testing.find_package(DIST, "Tervanta-*-win64.exe")


def zip_file():
    return package_testing.find_package(DIST, "Tervanta-*-win64.zip")


def expected_programs():
    programs = ["tervanta-batch.exe"]
    if os.path.isfile(os.path.join(WINDOWS_BUILD, "app", "tervanta.exe")):
        programs.append("tervanta.exe")
    return programs


def expected_texts():
    texts = ["LICENSE.txt", "README.txt", "THIRD-PARTY.txt"]
    if "tervanta.exe" in expected_programs():
        # The licence texts of the Qt linked into the programs.
        texts += ["GPL-3.txt", "LGPL-3.txt"]
    return texts


def windows_path(path):
    """The path as Wine's Windows programs see it: the Unix root is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(parent, name), folder)
                  for parent, _, names in os.walk(folder) for name in names)


class WinePrefix:
    """A Windows installation of the test's own, so that no earlier install or setting counts."""

    def __init__(self):
        if shutil.which("wine") is None:
            raise unittest.SkipTest("Wine is needed (Debian's wine)")
        self.path = tempfile.mkdtemp(prefix="tervanta-wine-")
        # No Mono or Gecko: a fresh prefix would otherwise offer to download them.
        self.environment = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all",
                                WINEDLLOVERRIDES="mscoree,mshtml=")
        # A server that stays up between the calls spares each call seconds of Wine's start-up,
        # and ends by itself a minute after the last call should the test be killed. It and the
        # Windows services that wineboot starts go on in the background, so their output goes
        # nowhere rather than into a pipe that would not close before they end.
        quiet = {"env": self.environment, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run(["wineserver", "--persistent=%d" % SERVER_LINGER_SECONDS], check=True, **quiet)
        if subprocess.run(["wineboot", "--init"], **quiet).returncode != 0:
            self.close()
            raise AssertionError("wineboot --init could not make a Wine prefix")

    def run(self, *command):
        return subprocess.run(list(command), capture_output=True, text=True, env=self.environment,
                              timeout=WINE_CALL_SECONDS)

    def wine(self, *arguments):
        return self.run("wine", *arguments)

    def unix_path(self, path):
        """Where a C: path of the prefix lies on this machine."""
        drive, rest = ntpath.splitdrive(path)
        assert drive.upper() == "C:", path
        return os.path.join(self.path, "drive_c", *rest.strip("\\").split("\\"))

    def registry_value(self, key, name):
        query = self.wine("reg", "query", key, "/v", name)
        match = re.search(r"^\s*%s\s+REG_SZ\s+(.*?)\s*$" % re.escape(name), query.stdout, re.MULTILINE)
        return match.group(1) if query.returncode == 0 and match else None

    def start_menu_folder(self):
        return self.unix_path(r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Tervanta")

    def close(self):
        self.run("wineserver", "-k")
        shutil.rmtree(self.path, ignore_errors=True)


def setUpModule():
    global wine_prefix
    wine_prefix = WinePrefix()


def tearDownModule():
    if wine_prefix is not None:
        wine_prefix.close()


def install():
    """Runs the installer silently, as an administrator's deployment does; an earlier install of
    the same package is uninstalled first by the installer itself."""
    result = wine_prefix.wine(windows_path(installer_file()), "/S")
    if result.returncode != 0:
        raise AssertionError("the installer exited with %d:\n%s" % (result.returncode, result.stderr))
    return wine_prefix.unix_path(INSTALL_FOLDER)


def link_target(link):
    """The program a Windows shortcut (.lnk) starts: its link info holds the target as ANSI text."""
    with open(link, "rb") as data:
        match = re.search(rb"[A-Za-z]:\\[\x20-\x7e]*?\.exe", data.read())
    return ntpath.normpath(match.group(0).decode("ascii")) if match else None


def zip_contents(path):
    """The files of the portable zip by their path inside its one top folder, with their bytes."""
    with zipfile.ZipFile(path) as archive:
        entries = [entry for entry in archive.infolist() if not entry.is_dir()]
        tops = {entry.filename.split("/")[0] for entry in entries}
        if len(tops) != 1:
            raise AssertionError("the zip should hold one folder, not %s" % ", ".join(sorted(tops)))
        return {os.path.join(*entry.filename.split("/")[1:]): archive.read(entry) for entry in entries}


class BatchToolChecks:
    """What every copy of tervanta-batch.exe must do wherever it was put."""

    def assert_batch_tool_works(self, program, version):
        shown = wine_prefix.wine(program, "--version")
        self.assertEqual((shown.returncode, shown.stdout.replace("\r\n", "\n")),
                         (0, "tervanta-batch %s\n" % version), shown.stderr)

        with tempfile.TemporaryDirectory(prefix="tervanta granules ") as folder:
            package_testing.write_granule_folder(folder)
            run = wine_prefix.wine(program, "--product", "MOD021KM", windows_path(folder))
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertTrue(run.stdout.startswith("Done!"), run.stdout)
            for name in package_testing.PARAMETER_FILES + ["!process-modis.bat"]:
                self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)


# The classes run in the order of their names, but each installs for itself: a silent install takes
# about a second.
class InstalledUnderWine(unittest.TestCase, BatchToolChecks):
    @classmethod
    def setUpClass(cls):
        cls.version = package_testing.package_version(installer_file(), "Tervanta-")
        cls.folder = install()

    def test_installs_into_program_files_the_files_of_the_zip_and_an_uninstaller(self):
        packaged = zip_contents(zip_file())
        for program in expected_programs():
            self.assertIn(program, sorted(packaged))
        self.assertEqual(files_below(self.folder), sorted(list(packaged) + ["Uninstall.exe"]))
        for name, content in packaged.items():
            with open(os.path.join(self.folder, name), "rb") as installed:
                self.assertEqual(installed.read(), content, name)

    def test_installed_batch_tool_shows_its_version_and_writes_a_batch(self):
        self.assert_batch_tool_works(INSTALL_FOLDER + r"\tervanta-batch.exe", self.version)

    def test_start_menu_links_the_window_and_the_uninstaller(self):
        links = {"Uninstall.lnk": "Uninstall.exe"}
        if "tervanta.exe" in expected_programs():
            links["Tervanta.lnk"] = "tervanta.exe"
        menu = wine_prefix.start_menu_folder()
        self.assertEqual(sorted(os.listdir(menu)) if os.path.isdir(menu) else None, sorted(links))
        for link, program in links.items():
            self.assertEqual((link_target(os.path.join(menu, link)) or "no program").lower(),
                             ntpath.join(INSTALL_FOLDER, program).lower(), link)

    def test_installed_programs_list_names_the_version_and_the_uninstaller(self):
        self.assertEqual(wine_prefix.registry_value(UNINSTALL_KEY, "DisplayVersion"), self.version)
        self.assertEqual(wine_prefix.registry_value(UNINSTALL_KEY, "UninstallString"),
                         '"%s\\Uninstall.exe"' % INSTALL_FOLDER)


class InstallerFile(unittest.TestCase):
    def test_file_properties_show_the_version_of_its_name(self):
        installer = installer_file()
        version = package_testing.package_version(installer, "Tervanta-")
        with open(installer, "rb") as data:
            # The version resource's texts are UTF-16, aligned like everything in it.
            info = data.read().decode("utf-16-le", errors="replace")
        for name in ("FileVersion", "ProductVersion"):
            self.assertTrue(re.search(name + "\0+" + re.escape(version) + "\0", info),
                            "the version information of %s has no %s %s" % (installer, name, version))


class PortableZip(unittest.TestCase, BatchToolChecks):
    def test_runs_from_any_folder_it_is_unpacked_into(self):
        archive = zip_file()
        version = package_testing.package_version(archive, "Tervanta-")
        with tempfile.TemporaryDirectory(prefix="tervanta portable ") as folder:
            with zipfile.ZipFile(archive) as unpacked:
                unpacked.extractall(folder)
            top = os.path.join(folder, os.path.basename(archive)[: -len(".zip")])
            self.assertEqual(sorted(os.listdir(top)),
                             sorted(expected_programs() + expected_texts()))
            self.assert_batch_tool_works(windows_path(os.path.join(top, "tervanta-batch.exe")), version)
            with open(os.path.join(top, "THIRD-PARTY.txt"), encoding="utf-8") as notices:
                text = notices.read()
            for words in package_testing.MAP_DATA_NOTICE if "tervanta.exe" in expected_programs() else []:
                self.assertIn(words, text)


class UninstalledUnderWine(unittest.TestCase):
    def test_silent_uninstall_removes_every_installed_file_and_leaves_the_analysts_files(self):
        folder = install()
        installed = [os.path.join(folder, name) for name in files_below(folder)]
        menu = wine_prefix.start_menu_folder()
        self.assertTrue(os.path.isdir(menu))

        # What the analyst has by then: the window's stored folders, a batch written by the
        # installed tool, and a file of their own put in the install folder.
        stored = wine_prefix.wine("reg", "add", SETTINGS_KEY, "/v", "Source Dir", "/d", "Z:\\data\\", "/f")
        self.assertEqual(stored.returncode, 0, stored.stderr)
        generated = tempfile.mkdtemp(prefix="tervanta granules ")
        self.addCleanup(shutil.rmtree, generated)
        package_testing.write_granule_folder(generated)
        written = wine_prefix.wine(INSTALL_FOLDER + r"\tervanta-batch.exe", "--product", "MOD021KM",
                                   windows_path(generated))
        self.assertEqual(written.returncode, 0, written.stderr)
        generated_files = files_below(generated)
        own_file = os.path.join(folder, "my notes.txt")
        self.addCleanup(os.remove, own_file)
        with open(own_file, "w") as notes:
            notes.write("granules from the 2010 fire season\n")

        uninstall = wine_prefix.wine(INSTALL_FOLDER + r"\Uninstall.exe", "/S")
        self.assertEqual(uninstall.returncode, 0, uninstall.stderr)
        # The Start-menu folder is the last thing the uninstaller removes.
        deadline = time.monotonic() + UNINSTALL_SECONDS
        while any(os.path.lexists(path) for path in installed + [menu]) and time.monotonic() < deadline:
            time.sleep(0.5)

        self.assertEqual([path for path in installed if os.path.lexists(path)], [])
        self.assertFalse(os.path.exists(menu))
        self.assertIsNone(wine_prefix.registry_value(UNINSTALL_KEY, "UninstallString"))
        self.assertEqual(wine_prefix.registry_value(SETTINGS_KEY, "Source Dir"), "Z:\\data\\")
        self.assertEqual(files_below(generated), generated_files)
        with open(own_file) as notes:
            self.assertEqual(notes.read(), "granules from the 2010 fire season\n")


if __name__ == "__main__":
    DIST, WINDOWS_BUILD = sys.argv[1:3]
    package_testing.main(sys.argv[3:])
