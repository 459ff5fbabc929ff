#!/usr/bin/env python3
"""The Debian package in dist/ as an analyst installs it: apt-get installs it with the dependencies
it declares, tervanta-batch runs from PATH, the desktop entry validates and names an installed
program and icon, the man page documents every option, lintian finds no error or warning, and
removing the package leaves none of its files.

The package is installed system-wide, so the install tests run as root (as CI does) or with
password-less sudo, and skip otherwise.

Usage: debian_package_test.py DIST_DIR [TEST_NAME...]
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import package_testing

DIST = None
PACKAGE = "tervanta"
# Whether this run installed the package, so that it removes it again even after a failure.
installed_here = False


def run(*command):
    return subprocess.run(list(command), capture_output=True, text=True)


def deb_file():
    return package_testing.find_package(DIST, PACKAGE + "_*.deb")


def as_root():
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"], capture_output=True).returncode == 0:
        return ["sudo", "-n"]
    raise unittest.SkipTest("installing a Debian package needs root or password-less sudo")


def apt_get(*arguments):
    command = as_root() + ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-q", *arguments]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError("apt-get %s failed:\n%s%s" % (" ".join(arguments), result.stdout, result.stderr))


def install():
    if shutil.which("apt-get") is None:
        raise unittest.SkipTest("apt-get is needed")
    global installed_here
    # --reinstall, so that an installed package of the same version is replaced by this one.
    apt_get("install", "--reinstall", os.path.abspath(deb_file()))
    installed_here = True


def installed_version():
    status = run("dpkg-query", "-W", "-f=${Status} ${Version}", PACKAGE)
    words = status.stdout.split()
    return words[-1] if status.returncode == 0 and words[2:3] == ["installed"] else None


def installed_files():
    return [path for path in run("dpkg-query", "-L", PACKAGE).stdout.splitlines() if os.path.isfile(path)]


# The classes run in the order of their names. RemovedDebianPackage removes the package that
# InstalledDebianPackage installed, and installs it itself when run alone: each install costs
# seconds of man-db and icon-cache triggers.
class InstalledDebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        install()
        cls.version = package_testing.package_version(deb_file(), PACKAGE + "_")

    def test_batch_tool_runs_from_path(self):
        self.assertEqual(shutil.which("tervanta-batch"), "/usr/bin/tervanta-batch")
        version = run("tervanta-batch", "--version")
        self.assertEqual((version.returncode, version.stdout), (0, "tervanta-batch %s\n" % self.version))

        with tempfile.TemporaryDirectory() as folder:
            package_testing.write_granule_folder(folder)
            result = run("tervanta-batch", "--product", "MOD021KM", "--script", "sh", folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.startswith("Done!"), result.stdout)
            for name in package_testing.PARAMETER_FILES + ["process-modis.sh"]:
                self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)

    def test_depends_names_the_package_of_every_linked_library(self):
        depends = run("dpkg-query", "-W", "-f=${Depends}", PACKAGE).stdout
        declared = {entry.split()[0] for entry in depends.split(", ")}
        for program in ("/usr/bin/tervanta", "/usr/bin/tervanta-batch", "/usr/bin/tervanta-swath"):
            # Only the program's own NEEDED entries: the libraries those pull in are their packages' concern.
            needed = re.findall(r"\(NEEDED\).*\[(.+)\]", run("readelf", "-d", program).stdout)
            linked = run("ldd", program).stdout
            found = dict(re.findall(r"^\s*(\S+) => (/\S+)", linked, re.MULTILINE))
            # The dynamic loader, needed by a program that uses thread-local storage, is listed by its path alone.
            found.update((os.path.basename(path), path) for path in re.findall(r"^\s*(/\S+) \(0x", linked, re.MULTILINE))
            for soname in needed:
                library = found.get(soname)
                self.assertIsNotNone(library, "%s needs %s, which ldd does not find" % (program, soname))
                # dpkg knows a library by the path its package installed, before or behind a symlink.
                owner = (run("dpkg-query", "-S", library).stdout
                         or run("dpkg-query", "-S", os.path.realpath(library)).stdout)
                owners = {name.split(":")[0] for name in owner.split(": ")[0].split(", ")}
                self.assertTrue(owners & declared, "%s needs %s from %s, which Depends (%s) leaves out"
                                % (program, library, ", ".join(sorted(owners)), depends))

    def test_desktop_entry_validates_and_names_the_installed_program_and_icon(self):
        if shutil.which("desktop-file-validate") is None:
            self.skipTest("desktop-file-validate (desktop-file-utils) is needed")
        entry = "/usr/share/applications/tervanta.desktop"
        validation = run("desktop-file-validate", entry)
        self.assertEqual((validation.returncode, validation.stdout + validation.stderr), (0, ""))

        with open(entry, encoding="utf-8") as text:
            keys = dict(line.split("=", 1) for line in text.read().splitlines() if "=" in line)
        self.assertEqual(shutil.which(keys["Exec"].split()[0]), "/usr/bin/tervanta")
        self.assertTrue(os.path.isfile("/usr/share/icons/hicolor/scalable/apps/%s.svg" % keys["Icon"]))

    def test_man_page_documents_every_option_of_the_help(self):
        with gzip.open("/usr/share/man/man1/tervanta-batch.1.gz", "rt", encoding="utf-8") as page:
            roff = page.read().replace("\\-", "-")
        self.assertIn('"Tervanta %s"' % self.version, roff.splitlines()[0])
        options = set(re.findall(r"--[a-z][a-z-]*", run("tervanta-batch", "--help").stdout))
        self.assertIn("--product", options)
        self.assertEqual({option for option in options if option not in roff}, set())

    def test_the_engine_is_installed_beside_the_batch_tool_with_its_man_page(self):
        self.assertEqual(shutil.which("tervanta-swath"), "/usr/bin/tervanta-swath")
        usage = run("tervanta-swath")
        self.assertNotEqual(usage.returncode, 0)
        self.assertIn("-pf=", usage.stdout + usage.stderr)
        with gzip.open("/usr/share/man/man1/tervanta-swath.1.gz", "rt", encoding="utf-8") as page:
            self.assertIn("tervanta-swath", page.read().replace("\\-", "-"))


    def test_copyright_names_the_map_data_and_its_licence(self):
        with open("/usr/share/doc/tervanta/copyright", encoding="utf-8") as copyright:
            notices = copyright.read()
        self.assertTrue(notices.startswith("MIT License"), notices[:200])
        for words in package_testing.MAP_DATA_NOTICE:
            self.assertIn(words, notices)


class DebianPackageFile(unittest.TestCase):
    def test_lintian_reports_no_errors_or_warnings(self):
        if shutil.which("lintian") is None:
            self.skipTest("lintian is needed")
        result = run("lintian", "--fail-on", "error,warning", "--display-info", deb_file())
        print(result.stdout + result.stderr, end="")
        self.assertEqual(result.returncode, 0)


class RemovedDebianPackage(unittest.TestCase):
    def test_removal_leaves_none_of_its_files(self):
        if installed_version() != package_testing.package_version(deb_file(), PACKAGE + "_"):
            install()
        files = installed_files()
        self.assertIn("/usr/bin/tervanta-batch", files)
        apt_get("purge", PACKAGE)
        self.assertIsNone(installed_version())
        self.assertEqual([path for path in files if os.path.lexists(path)], [])
        self.assertFalse(os.path.exists("/usr/share/doc/tervanta"))


def tearDownModule():
    # A failed test must not leave the package on the machine.
    if installed_here and installed_version() is not None:
        apt_get("purge", PACKAGE)


if __name__ == "__main__":
    DIST = sys.argv[1]
    package_testing.main(sys.argv[2:])
