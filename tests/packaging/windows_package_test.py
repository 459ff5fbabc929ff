#!/usr/bin/env python3
"""The Windows installer, MSI and portable zip in dist/ as analysts and IT departments use them,
under Wine, every scenario in a Wine prefix of its own.

The installer runs silently for all users (/S /AllUsers, into Program Files) and for the current
user (/S /CurrentUser, into the user's own AppData, writing nothing under Program Files or HKLM),
each time with a Start-menu folder whose link opens tervanta.exe's window and an entry among the
installed programs; its file properties show its version and it asks Windows for no
administrator rights. An install over an earlier one keeps the analyst's settings, and the silent
uninstaller removes every file it installed while the settings, generated files and own files
stay. The MSI installs silently for all users, replaces an earlier version, and msiexec /x
removes it all but the settings. The installer, the MSI and the zip hold the same files of the
same version, and the zip runs from any folder.

Usage: windows_package_test.py DIST_DIR WINDOWS_BUILD_DIR [TEST_NAME...]

WINDOWS_BUILD_DIR is the build the packages were made from: when it made tervanta.exe, the
packages must hold it and the Start menu must link to it.
"""
import hashlib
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
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
SETTINGS_KEY = r"HKCU\Software\VB and VBA Program Settings\Tervanta\Directories"
ALL_USERS_FOLDER = r"C:\Program Files\Tervanta"
ALL_USERS_MENU = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs"
# Windows Installer replaces an installed MSI by a newer one of the same UpgradeCode only.
MSI_UPGRADE_CODE = "{0FEA1F14-4F39-4665-B826-59DB17CA4E46}"
# The main window's title: once it is shown, the program has started.
MAIN_WINDOW_TITLE = "Create batch"
# The uninstaller copies itself to a temporary folder and returns at once; the copy removes the
# files a few seconds later.
UNINSTALL_SECONDS = 60
WINDOW_SECONDS = 60
WINE_CALL_SECONDS = 120
SERVER_LINGER_SECONDS = 60

def installer_file():
    return package_testing.find_package(DIST, "Tervanta-*-win64.exe")


def zip_file():
    return package_testing.find_package(DIST, "Tervanta-*-win64.zip")


def msi_file():
    return package_testing.find_package(DIST, "tervanta-*-win64.msi")


def expected_programs():
    programs = ["tervanta-batch.exe", "tervanta-swath.exe"]
    if os.path.isfile(os.path.join(WINDOWS_BUILD, "bin", "tervanta.exe")):
        programs.append("tervanta.exe")
    return programs


def expected_texts():
    texts = ["LICENSE.txt", "README.txt", "THIRD-PARTY.txt"]
    if "tervanta.exe" in expected_programs():
        # The licence texts of the Qt linked into the programs.
        texts += ["GPL-3.txt", "LGPL-3.txt"]
    return texts


def expected_links(folder, uninstaller):
    """The Start-menu links of an install into folder, with the programs they start."""
    links = {"Uninstall.lnk": ntpath.join(folder, "Uninstall.exe")} if uninstaller else {}
    if "tervanta.exe" in expected_programs():
        links["Tervanta.lnk"] = ntpath.join(folder, "tervanta.exe")
    return links


def windows_path(path):
    """The path as Wine's Windows programs see it: the Unix root is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(parent, name), folder)
                  for parent, _, names in os.walk(folder) for name in names)


def digest(content):
    """A file's content by its SHA-256, so that a difference reads as a file name."""
    return hashlib.sha256(content).hexdigest()


def file_contents(folder):
    """The files below folder by their path in it, with the digests of their contents."""
    contents = {}
    for name in files_below(folder):
        with open(os.path.join(folder, name), "rb") as data:
            contents[name] = digest(data.read())
    return contents


def zip_contents(path):
    """The files of the portable zip by their path inside its one top folder, with their digests."""
    with zipfile.ZipFile(path) as archive:
        entries = [entry for entry in archive.infolist() if not entry.is_dir()]
        tops = {entry.filename.split("/")[0] for entry in entries}
        if len(tops) != 1:
            raise AssertionError("the zip should hold one folder, not %s" % ", ".join(sorted(tops)))
        return {os.path.join(*entry.filename.split("/")[1:]): digest(archive.read(entry)) for entry in entries}


def link_target(link):
    """The program a Windows shortcut (.lnk) starts: its link info holds the target as ANSI text."""
    with open(link, "rb") as data:
        match = re.search(rb"[A-Za-z]:\\[\x20-\x7e]*?\.exe", data.read())
    return ntpath.normpath(match.group(0).decode("ascii")) if match else None


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.5)
    return condition()


class WinePrefix:
    """A Windows installation of the test's own, so that no earlier install or setting counts."""

    def __init__(self):
        missing = [tool for tool in ("wine", "Xvfb", "xdotool") if shutil.which(tool) is None]
        if missing:
            raise unittest.SkipTest("%s needed (Debian's wine, xvfb and xdotool)" % ", ".join(missing))
        self.path = tempfile.mkdtemp(prefix="tervanta-wine-")
        # No Mono or Gecko: a fresh prefix would otherwise offer to download them.
        self.environment = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all",
                                WINEDLLOVERRIDES="mscoree,mshtml=")
        # An X server of the prefix's own from the start: Wine's desktop, made by the first call,
        # draws every later window on the display it was made with, or on none.
        read_end, write_end = os.pipe()
        # Xvfb picks a free display and says which on the pipe.
        self.x_server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                          "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.environment["DISPLAY"] = ":" + pipe.readline().strip()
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

    def wine_checked(self, *arguments):
        result = self.wine(*arguments)
        if result.returncode != 0:
            raise AssertionError("wine %s exited with %d:\n%s%s" % (" ".join(arguments), result.returncode,
                                                                      result.stdout, result.stderr))
        return result

    def folder_of(self, variable):
        """A folder of the Windows user, such as %LOCALAPPDATA%, as Windows programs see it."""
        return self.wine_checked("cmd", "/c", "echo", "%" + variable + "%").stdout.strip()

    def unix_path(self, path):
        """Where a C: path of the prefix lies on this machine."""
        drive, rest = ntpath.splitdrive(path)
        assert drive.upper() == "C:", path
        return os.path.join(self.path, "drive_c", *rest.strip("\\").split("\\"))

    def registry_value(self, key, name):
        query = self.wine("reg", "query", key, "/v", name)
        match = re.search(r"^\s*%s\s+REG_\w+\s+(.*?)\s*$" % re.escape(name), query.stdout, re.MULTILINE)
        return match.group(1) if query.returncode == 0 and match else None

    def uninstall_entries(self, root):
        """The installed programs' entries of Tervanta under root (HKLM or HKCU): their values by key."""
        query = self.wine("reg", "query", root + "\\" + UNINSTALL_KEY, "/s")
        entries, values = {}, None
        for line in query.stdout.splitlines():
            if line.startswith("HKEY_"):
                values = entries.setdefault(line.strip(), {})
            elif values is not None and line.strip():
                # "Name    REG_SZ    value", the value left out when it is empty.
                fields = re.split(r"\s{4}", line.strip(), maxsplit=2)
                values[fields[0]] = fields[2] if len(fields) == 3 else ""
        return {key: values for key, values in entries.items() if values.get("DisplayName", "").startswith("Tervanta")}

    def machine_registry(self):
        """HKLM\\Software as text, to see whether anything was written there."""
        exported = os.path.join(self.path, "machine.reg")
        self.wine_checked("reg", "export", r"HKLM\Software", windows_path(exported), "/y")
        with open(exported, "rb") as text:
            return text.read().decode("utf-16", errors="replace")

    def window_opens(self, program):
        """Whether the program shows its main window."""
        started = subprocess.Popen(["wine", program], env=self.environment, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            return wait_until(lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % MAIN_WINDOW_TITLE],
                env=self.environment, capture_output=True).returncode == 0, WINDOW_SECONDS)
        finally:
            started.kill()
            started.wait()

    def close(self):
        self.run("wineserver", "-k")
        self.x_server.terminate()
        self.x_server.wait()
        shutil.rmtree(self.path, ignore_errors=True)


class BatchToolChecks:
    """What every copy of tervanta-batch.exe must do wherever it was put."""

    def assert_batch_tool_works(self, prefix, program, version):
        shown = prefix.wine(program, "--version")
        self.assertEqual((shown.returncode, shown.stdout.replace("\r\n", "\n")),
                         (0, "tervanta-batch %s\n" % version), shown.stderr)

        with tempfile.TemporaryDirectory(prefix="tervanta granules ") as folder:
            package_testing.write_granule_folder(folder)
            run = prefix.wine(program, "--product", "MOD021KM", windows_path(folder))
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertTrue(run.stdout.startswith("Done!"), run.stdout)
            for name in package_testing.PARAMETER_FILES + ["!process-modis.bat"]:
                self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)


def user_menu(prefix):
    return ntpath.join(prefix.folder_of("APPDATA"), r"Microsoft\Windows\Start Menu\Programs\Tervanta")


class InstallMode:
    """Where a package puts Tervanta: the installer for "All users" or "Just me" (its option), or
    the MSI (no option), which has no uninstaller of its own."""

    def __init__(self, option, root, folder, menu):
        self.option, self.root, self.folder, self.menu = option, root, folder, menu
        self.uninstaller = option is not None

    @staticmethod
    def all_users(prefix):
        return InstallMode("/AllUsers", "HKLM", ALL_USERS_FOLDER, ntpath.join(ALL_USERS_MENU, "Tervanta"))

    @staticmethod
    def current_user(prefix):
        folder = ntpath.join(prefix.folder_of("LOCALAPPDATA"), "Programs", "Tervanta")
        return InstallMode("/CurrentUser", "HKCU", folder, user_menu(prefix))

    @staticmethod
    def msi(prefix):
        # Wine's Windows Installer puts the links of a package for all users into the user's own
        # Start menu, where Windows puts them into all users'.
        menus = [ntpath.join(ALL_USERS_MENU, "Tervanta"), user_menu(prefix)]
        menu = next((menu for menu in menus if os.path.isdir(prefix.unix_path(menu))), menus[0])
        return InstallMode(None, "HKLM", ALL_USERS_FOLDER, menu)

    def uninstall_commands(self, entry_key):
        """The entry's UninstallString and QuietUninstallString."""
        if not self.uninstaller:
            return ("MsiExec.exe /X" + entry_key.split("\\")[-1], None)
        uninstaller = '"%s\\Uninstall.exe"' % self.folder
        return (uninstaller, uninstaller + " /S")


def install(prefix, mode):
    """Runs the installer silently, as a deployment does; an earlier install for the same users is
    uninstalled first by the installer itself."""
    prefix.wine_checked(windows_path(installer_file()), "/S", mode.option)


class WindowsInstall(BatchToolChecks):
    """An install, made by setUpClass into a prefix of its own, as the analyst then finds it."""

    prefix = mode = version = None

    @classmethod
    def make_prefix(cls):
        """The class's Wine prefix, closed after its tests even when setUpClass fails."""
        cls.prefix = WinePrefix()
        cls.addClassCleanup(cls.prefix.close)

    def installed_files(self):
        return file_contents(self.prefix.unix_path(self.mode.folder))

    def test_installs_the_files_of_the_zip_and_the_installers_uninstaller(self):
        packaged = zip_contents(zip_file())
        for program in expected_programs():
            self.assertIn(program, packaged)
        installed = self.installed_files()
        uninstaller = ["Uninstall.exe"] if self.mode.uninstaller else []
        self.assertEqual(sorted(installed), sorted(list(packaged) + uninstaller))
        for name, content in packaged.items():
            self.assertEqual(installed[name], content, name)

    def test_installed_batch_tool_shows_its_version_and_writes_a_batch(self):
        self.assert_batch_tool_works(self.prefix, ntpath.join(self.mode.folder, "tervanta-batch.exe"), self.version)

    def test_start_menu_links_the_window_and_the_uninstaller(self):
        links = expected_links(self.mode.folder, self.mode.uninstaller)
        menu = self.prefix.unix_path(self.mode.menu)
        self.assertEqual(sorted(os.listdir(menu)) if os.path.isdir(menu) else None, sorted(links))
        for link, program in links.items():
            self.assertEqual((link_target(os.path.join(menu, link)) or "no program").lower(), program.lower(), link)

    def test_window_opens_from_the_start_menu_links_target(self):
        if "tervanta.exe" not in expected_programs():
            self.skipTest("the build made no tervanta.exe")
        target = link_target(os.path.join(self.prefix.unix_path(self.mode.menu), "Tervanta.lnk"))
        self.assertTrue(self.prefix.window_opens(target), "%s showed no \"%s\" window" % (target, MAIN_WINDOW_TITLE))

    def test_installed_programs_list_names_the_version_and_the_uninstaller(self):
        entries = self.prefix.uninstall_entries(self.mode.root)
        self.assertEqual(len(entries), 1, entries)
        key, entry = list(entries.items())[0]
        self.assertEqual((entry.get("DisplayVersion"), entry.get("UninstallString"), entry.get("QuietUninstallString")),
                         (self.version,) + self.mode.uninstall_commands(key))


class InstalledForAllUsers(WindowsInstall, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.version = package_testing.package_version(installer_file(), "Tervanta-")
        cls.make_prefix()
        cls.mode = InstallMode.all_users(cls.prefix)
        install(cls.prefix, cls.mode)


class InstalledForCurrentUser(WindowsInstall, unittest.TestCase):
    """What a user without administrator rights gets. Wine's user is always an administrator, so
    the test chooses "Just me" with /CurrentUser, and sees what the install wrote elsewhere."""

    @classmethod
    def setUpClass(cls):
        cls.version = package_testing.package_version(installer_file(), "Tervanta-")
        cls.make_prefix()
        cls.mode = InstallMode.current_user(cls.prefix)
        program_files = cls.prefix.unix_path(r"C:\Program Files")
        cls.program_files_before = files_below(program_files)
        cls.machine_registry_before = cls.prefix.machine_registry()
        install(cls.prefix, cls.mode)
        cls.program_files_after = files_below(program_files)
        cls.machine_registry_after = cls.prefix.machine_registry()

    def test_installs_into_the_users_own_programs_folder(self):
        self.assertEqual(self.mode.folder.lower(),
                         ntpath.join(self.prefix.folder_of("LOCALAPPDATA"), "Programs", "Tervanta").lower())
        self.assertIn("tervanta-batch.exe", self.installed_files())

    def test_writes_nothing_under_program_files_or_hklm(self):
        self.assertEqual(self.program_files_after, self.program_files_before)
        added = set(self.machine_registry_after.splitlines()) - set(self.machine_registry_before.splitlines())
        self.assertEqual(sorted(added), [])


class InstallerFile(unittest.TestCase):
    def setUp(self):
        with open(installer_file(), "rb") as data:
            self.content = data.read()

    def test_file_properties_show_the_version_of_its_name(self):
        version = package_testing.package_version(installer_file(), "Tervanta-")
        # The version resource's texts are UTF-16, aligned like everything in it.
        info = self.content.decode("utf-16-le", errors="replace")
        for name in ("FileVersion", "ProductVersion"):
            self.assertTrue(re.search(name + "\0+" + re.escape(version) + "\0", info),
                            "the version information of %s has no %s %s" % (installer_file(), name, version))

    def test_asks_windows_for_no_administrator_rights(self):
        levels = re.findall(rb'requestedExecutionLevel level="(\w+)"', self.content)
        self.assertEqual(levels, [b"asInvoker"])


class PortableZip(unittest.TestCase, BatchToolChecks):
    def test_runs_from_any_folder_it_is_unpacked_into(self):
        prefix = WinePrefix()
        self.addCleanup(prefix.close)
        archive = zip_file()
        version = package_testing.package_version(archive, "Tervanta-")
        with tempfile.TemporaryDirectory(prefix="tervanta portable ") as folder:
            with zipfile.ZipFile(archive) as unpacked:
                unpacked.extractall(folder)
            top = os.path.join(folder, os.path.basename(archive)[: -len(".zip")])
            self.assertEqual(sorted(os.listdir(top)),
                             sorted(expected_programs() + expected_texts()))
            self.assert_batch_tool_works(prefix, windows_path(os.path.join(top, "tervanta-batch.exe")), version)
            with open(os.path.join(top, "THIRD-PARTY.txt"), encoding="utf-8") as notices:
                text = notices.read()
            for words in package_testing.MAP_DATA_NOTICE if "tervanta.exe" in expected_programs() else []:
                self.assertIn(words, text)


def store_settings(prefix):
    """What the analyst has by then: the window's stored folders."""
    prefix.wine_checked("reg", "add", SETTINGS_KEY, "/v", "Source Dir", "/d", "Z:\\data\\", "/f")


def installed_with_settings(test, make_mode):
    """A prefix of the test's own with the installer's install for the mode and stored settings:
    the prefix, the mode and the install folder on this machine."""
    prefix = WinePrefix()
    test.addCleanup(prefix.close)
    mode = make_mode(prefix)
    install(prefix, mode)
    store_settings(prefix)
    return prefix, mode, prefix.unix_path(mode.folder)


class UninstalledUnderWine:
    """The silent uninstaller of an install for the mode, in a prefix of the test's own."""

    make_mode = None

    def test_silent_uninstall_removes_every_installed_file_and_leaves_the_analysts_files(self):
        prefix, mode, folder = installed_with_settings(self, self.make_mode)
        installed = [os.path.join(folder, name) for name in files_below(folder)]
        menu = prefix.unix_path(mode.menu)
        self.assertTrue(os.path.isdir(menu))

        # What the analyst has by then besides the settings: a batch written by the installed
        # tool, and a file of their own put in the install folder.
        generated = tempfile.mkdtemp(prefix="tervanta granules ")
        self.addCleanup(shutil.rmtree, generated)
        package_testing.write_granule_folder(generated)
        prefix.wine_checked(ntpath.join(mode.folder, "tervanta-batch.exe"), "--product", "MOD021KM",
                            windows_path(generated))
        generated_files = files_below(generated)
        own_file = os.path.join(folder, "my notes.txt")
        with open(own_file, "w") as notes:
            notes.write("granules from the 2010 fire season\n")

        prefix.wine_checked(ntpath.join(mode.folder, "Uninstall.exe"), "/S")
        # The Start-menu folder is the last thing the uninstaller removes.
        wait_until(lambda: not any(os.path.lexists(path) for path in installed + [menu]), UNINSTALL_SECONDS)

        self.assertEqual([path for path in installed if os.path.lexists(path)], [])
        self.assertFalse(os.path.exists(menu))
        self.assertEqual(prefix.uninstall_entries(mode.root), {})
        self.assertEqual(prefix.registry_value(SETTINGS_KEY, "Source Dir"), "Z:\\data\\")
        self.assertEqual(files_below(generated), generated_files)
        with open(own_file) as notes:
            self.assertEqual(notes.read(), "granules from the 2010 fire season\n")


class UninstalledForAllUsers(UninstalledUnderWine, unittest.TestCase):
    make_mode = staticmethod(InstallMode.all_users)


class UninstalledForCurrentUser(UninstalledUnderWine, unittest.TestCase):
    make_mode = staticmethod(InstallMode.current_user)


class UninstalledWithTheSettings(unittest.TestCase):
    def test_silent_uninstall_told_to_remove_the_settings_removes_them_too(self):
        prefix, mode, folder = installed_with_settings(self, InstallMode.current_user)
        prefix.wine_checked(ntpath.join(mode.folder, "Uninstall.exe"), "/S", "/RemoveSettings")
        wait_until(lambda: not os.path.exists(folder), UNINSTALL_SECONDS)
        self.assertFalse(os.path.exists(folder))
        self.assertIsNone(prefix.registry_value(SETTINGS_KEY, "Source Dir"))


class UpgradedForCurrentUser(unittest.TestCase):
    def test_install_over_an_earlier_one_keeps_the_settings_and_restores_the_files(self):
        prefix, mode, folder = installed_with_settings(self, InstallMode.current_user)
        os.remove(os.path.join(folder, "README.txt"))

        install(prefix, mode)
        installed = file_contents(folder)
        self.assertIn("Uninstall.exe", installed)
        del installed["Uninstall.exe"]
        self.assertEqual(installed, zip_contents(zip_file()))
        self.assertEqual(len(prefix.uninstall_entries(mode.root)), 1)
        self.assertEqual(prefix.registry_value(SETTINGS_KEY, "Source Dir"), "Z:\\data\\")


def msi_properties(path):
    exported = subprocess.run(["msiinfo", "export", path, "Property"], capture_output=True, text=True, check=True)
    return dict(line.split("\t", 1) for line in exported.stdout.splitlines() if "\t" in line)


def require_msitools():
    if shutil.which("msiinfo") is None or shutil.which("msibuild") is None:
        raise unittest.SkipTest("msiinfo, msiextract and msibuild are needed (Debian's msitools)")


def earlier_msi(folder):
    """The MSI as an earlier version would be: a lower version, and a ProductCode of its own."""
    earlier = os.path.join(folder, "tervanta-0.0.1-win64.msi")
    shutil.copyfile(msi_file(), earlier)
    subprocess.run(["msibuild", earlier,
                    "-q", "UPDATE Property SET Value = '0.0.1' WHERE Property = 'ProductVersion'",
                    "-q", "UPDATE Property SET Value = '{00000000-0000-4000-8000-000000000001}' "
                    "WHERE Property = 'ProductCode'"], check=True, capture_output=True)
    return earlier


def msiexec(prefix, *arguments):
    prefix.wine_checked("msiexec", *arguments, "/qn")


class MsiFile(unittest.TestCase):
    def test_holds_the_files_of_the_zip_under_the_installers_version_and_the_lasting_upgrade_code(self):
        require_msitools()
        version = package_testing.package_version(installer_file(), "Tervanta-")
        properties = msi_properties(msi_file())
        self.assertEqual((properties.get("ProductVersion"), properties.get("UpgradeCode"),
                          package_testing.package_version(msi_file(), "tervanta-"),
                          package_testing.package_version(zip_file(), "Tervanta-")),
                         (version, MSI_UPGRADE_CODE, version, version))
        with tempfile.TemporaryDirectory(prefix="tervanta msi ") as folder:
            subprocess.run(["msiextract", "-C", folder, msi_file()], check=True, capture_output=True)
            self.assertEqual(file_contents(os.path.join(folder, "Tervanta")), zip_contents(zip_file()))


class MsiUpgradedUnderWine(WindowsInstall, unittest.TestCase):
    """The MSI installed silently over an earlier version, with the analyst's settings stored."""

    @classmethod
    def setUpClass(cls):
        require_msitools()
        cls.version = package_testing.package_version(msi_file(), "tervanta-")
        cls.make_prefix()
        with tempfile.TemporaryDirectory(prefix="tervanta earlier msi ") as folder:
            msiexec(cls.prefix, "/i", windows_path(earlier_msi(folder)))
        store_settings(cls.prefix)
        msiexec(cls.prefix, "/i", windows_path(msi_file()))
        cls.mode = InstallMode.msi(cls.prefix)

    def test_upgrade_keeps_the_settings(self):
        self.assertEqual(self.prefix.registry_value(SETTINGS_KEY, "Source Dir"), "Z:\\data\\")


class MsiRemovedUnderWine(unittest.TestCase):
    def test_silent_uninstall_leaves_nothing_but_the_settings(self):
        require_msitools()
        prefix = WinePrefix()
        self.addCleanup(prefix.close)
        program_files = prefix.unix_path(r"C:\Program Files")
        before = files_below(program_files)
        msiexec(prefix, "/i", windows_path(msi_file()))
        mode = InstallMode.msi(prefix)
        menu = prefix.unix_path(mode.menu)
        self.assertTrue(os.path.isdir(menu))
        store_settings(prefix)

        msiexec(prefix, "/x", windows_path(msi_file()))
        self.assertTrue(wait_until(lambda: files_below(program_files) == before, UNINSTALL_SECONDS),
                        files_below(program_files))
        self.assertFalse(os.path.exists(prefix.unix_path(mode.folder)))
        self.assertFalse(os.path.exists(menu))
        self.assertEqual(prefix.uninstall_entries("HKLM"), {})
        self.assertNotEqual(prefix.wine("reg", "query", r"HKLM\Software\Tervanta").returncode, 0)
        self.assertEqual(prefix.registry_value(SETTINGS_KEY, "Source Dir"), "Z:\\data\\")


if __name__ == "__main__":
    DIST, WINDOWS_BUILD = sys.argv[1:3]
    package_testing.main(sys.argv[3:])
