#!/usr/bin/env python3
"""tervanta.exe is what a Windows analyst starts: a GUI program (no console window opens beside it)
that needs no DLL beyond Windows' own, and that carries the icon and version information Explorer
shows.

Usage: tervanta_exe_test.py TERVANTA_EXE OBJDUMP VERSION
"""
import os
import re
import shutil
import subprocess
import sys
import unittest

TERVANTA = None
OBJDUMP = None
VERSION = None


def resources(*arguments):
    return subprocess.run(["wrestool", *arguments, TERVANTA], capture_output=True, check=True).stdout


class TervantaExe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.headers = subprocess.run([OBJDUMP, "-p", TERVANTA], capture_output=True, text=True, check=True).stdout

    def test_is_a_gui_program(self):
        self.assertRegex(self.headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")

    def test_imports_only_windows_own_dlls(self):
        prefix = os.environ.get("WINEPREFIX")
        if not prefix:
            self.skipTest("WINEPREFIX names the Windows installation to compare with")
        system = {name.lower() for name in os.listdir(os.path.join(prefix, "drive_c", "windows", "system32"))}
        imported = re.findall(r"DLL Name: (\S+)", self.headers)
        self.assertIn("KERNEL32.dll", imported)
        # api-ms-win-* are API sets: names that Windows' loader maps onto its own DLLs.
        foreign = [name for name in imported if name.lower() not in system and not name.startswith("api-ms-win-")]
        self.assertEqual(foreign, [])

    def test_carries_the_icon_qt_gives_its_windows(self):
        listing = resources("-l").decode()
        self.assertIn("--type=14 --name='IDI_ICON1'", listing)
        icon = resources("-x", "--type=14", "--name=IDI_ICON1")
        # A group icon directory: reserved 0, type 1 (icon), then the number of images.
        self.assertEqual(icon[:4], b"\0\0\1\0")
        self.assertGreaterEqual(int.from_bytes(icon[4:6], "little"), 4)

    def test_carries_the_projects_version(self):
        info = resources("-x", "--raw", "--type=16").decode("utf-16-le", errors="replace")
        for name in ("FileVersion", "ProductVersion"):
            self.assertRegex(info, name + "\0+" + re.escape(VERSION) + "\0")
        self.assertIn("OriginalFilename", info)
        self.assertIn("tervanta.exe", info)


if __name__ == "__main__":
    if shutil.which("wrestool") is None:
        sys.exit("wrestool (Debian's icoutils) is needed")
    VERSION = sys.argv.pop(3)
    OBJDUMP = sys.argv.pop(2)
    TERVANTA = sys.argv.pop(1)
    unittest.main(verbosity=2)
