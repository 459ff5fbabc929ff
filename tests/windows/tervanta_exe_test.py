#!/usr/bin/env python3
"""tervanta.exe is what a Windows analyst starts: a GUI program (no console window opens beside it)
that needs no DLL beyond Windows' own, that carries the icon and version information Explorer
shows, and that, started by Wine in an X server of its own with the store filled in the registry,
shows the stored values and writes on Create Batch exactly what tervanta-batch.exe writes.

Usage: tervanta_exe_test.py TERVANTA_EXE TERVANTA_BATCH_EXE OBJDUMP VERSION
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

TERVANTA = None
TERVANTA_BATCH = None
OBJDUMP = None
VERSION = None

STORE_KEY = r"HKEY_CURRENT_USER\Software\VB and VBA Program Settings\Tervanta"
GRANULES = [
    "MOD021KM.A2010183.0520.005.2010183141919.hdf",
    "MOD03.A2010183.0520.005.2010183123456.hdf",
    "MOD021KM.A2010184.0610.005.2010184141919.hdf",
    "MOD03.A2010184.0610.005.2010184123456.hdf",
]
MRT = "C:\\Program Files\\MRTSwath\\bin\\"
GDAL = "C:\\Program Files\\FWTools2.4.7\\bin\\"
BANDS = "1 1 0 0 1"
WRITTEN = ["!process-modis.bat", "MOD021KM.A2010183.0520.005.2010183141919.prm",
           "MOD021KM.A2010184.0610.005.2010184141919.prm"]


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


def windows(path):
    """The path as Wine's Windows programs see it: the Unix root is drive Z:."""
    return "Z:" + path.replace("/", "\\")


def wait_for(condition, what, seconds=120):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {seconds} s for {what}")
        time.sleep(0.2)


class TervantaExeStartedByWine(unittest.TestCase):
    """The real program with its windows platform, in a Wine installation and an X server of the
    test's own, so that nothing of this machine's own Wine or display takes part."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tervanta exe ")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.environment = dict(os.environ, WINEPREFIX=os.path.join(self.root, "wine"), WINEDEBUG="-all",
                                WINEDLLOVERRIDES="mscoree,mshtml=")
        self.environment.pop("DISPLAY", None)
        subprocess.run(["wineboot", "--init"], env=self.environment, capture_output=True, check=True)
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=self.environment)
        self.start_x_server()

    def start_x_server(self):
        # Xvfb picks a free display and says which on the pipe.
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
                                 "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        self.addCleanup(xvfb.wait)
        self.addCleanup(xvfb.terminate)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        self.assertTrue(display, "Xvfb named no display")
        self.environment["DISPLAY"] = ":" + display

    def wine(self, *arguments):
        result = subprocess.run(["wine", *arguments], env=self.environment, capture_output=True)
        self.assertEqual(result.returncode, 0, f"wine {' '.join(arguments)}: {result.stdout}{result.stderr}")

    def store(self, values):
        """Puts (section, key, value) string values into the store with one reg import."""
        lines = ["Windows Registry Editor Version 5.00"]
        for section, key, value in values:
            quoted = [text.replace("\\", "\\\\").replace('"', '\\"') for text in (key, value)]
            lines += ["", f"[{STORE_KEY}\\{section}]", '"{}"="{}"'.format(*quoted)]
        path = os.path.join(self.root, "store.reg")
        with open(path, "w", encoding="utf-16", newline="\r\n") as registry_file:
            registry_file.write("\n".join(lines) + "\n")
        self.wine("reg", "import", windows(path))

    def visible(self, title):
        """The X windows of tervanta.exe's windows with this title that are shown."""
        search = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                                env=self.environment, capture_output=True, text=True)
        return search.stdout.split()

    def window(self, title):
        """The X window of tervanta.exe's window with this title, once there is one."""
        found = []

        def shown():
            found[:] = self.visible(title)
            return bool(found)

        wait_for(shown, f"tervanta.exe's window \"{title}\"")
        return found[0]

    def press(self, window, key):
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", key], env=self.environment, check=True,
                       timeout=30)

    def take_written_files(self, folder):
        files = {}
        for name in sorted(os.listdir(folder)):
            if name.endswith((".bat", ".prm")):
                with open(os.path.join(folder, name), "rb") as written:
                    files[name] = written.read()
                os.remove(os.path.join(folder, name))
        return files

    def test_create_batch_writes_what_tervanta_batch_writes_from_the_stored_values(self):
        folder = os.path.join(self.root, "MODIS granules July 2010")
        os.makedirs(folder)
        for name in GRANULES:
            open(os.path.join(folder, name), "w").close()
        source = windows(folder) + "\\"
        self.store([("Directories", "Source Dir", source), ("Files", "Resample", MRT), ("Files", "FWToolsDir", GDAL),
                    ("Keys", "MODType", "MOD021KM"), ("Keys", "Bands", BANDS)])

        tervanta = subprocess.Popen(["wine", TERVANTA], env=self.environment, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        self.addCleanup(tervanta.kill)
        # Create Batch has the focus when the window opens.
        self.press(self.window("Create batch"), "space")
        done = self.window("Tervanta")
        wait_for(lambda: all(os.path.exists(os.path.join(folder, name)) for name in WRITTEN), "the batch's files")
        self.press(done, "Return")
        # The main window ignores keys while the message is still up, as a busy machine may leave it.
        wait_for(lambda: not self.visible("Tervanta"), "the message to close")
        self.press(self.window("Create batch"), "alt+F4")
        self.assertEqual(tervanta.wait(timeout=120), 0)
        from_window = self.take_written_files(folder)
        self.assertEqual(sorted(from_window), WRITTEN)

        self.wine(TERVANTA_BATCH, "--product", "MOD021KM", "--bands", BANDS, "--projection", "albers",
                  "--resolution", "1000", "--mrt", MRT, "--gdal", GDAL, "--script", "bat", source)
        from_command_line = self.take_written_files(folder)
        self.assertEqual(sorted(from_command_line), WRITTEN)
        for name in WRITTEN:
            self.assertEqual(from_window[name].decode(), from_command_line[name].decode(), name)
        self.assertIn(f'-pf="{source}'.encode(), from_window["!process-modis.bat"])


if __name__ == "__main__":
    missing = [tool for tool in ("wrestool", "wine", "wineboot", "Xvfb", "xdotool") if shutil.which(tool) is None]
    if missing:
        sys.exit(f"{', '.join(missing)} needed (Debian's icoutils, wine, xvfb and xdotool)")
    VERSION = sys.argv.pop(4)
    OBJDUMP = sys.argv.pop(3)
    TERVANTA_BATCH = sys.argv.pop(2)
    TERVANTA = sys.argv.pop(1)
    unittest.main(verbosity=2)
