#!/usr/bin/env python3
"""A Wine installation of a test's own, made for it and removed after it, with a fixed drive D:
beside C:, so that the test may lay fake installations into its Program Files and onto its drives
without touching the Wine installation other tests share.

As a program it runs one Windows program in such an installation as run_under_wine.py runs it and
exits with its status; the program finds TERVANTA_OWN_WINE_PREFIX set, which tells it that it may write there.

Usage: own_wine_prefix.py PROGRAM [ARGUMENT...]
"""
import os
import shutil
import subprocess
import sys
import tempfile

import run_under_wine

OWN_PREFIX_VARIABLE = "TERVANTA_OWN_WINE_PREFIX"


class OwnWinePrefix:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tervanta wine ")
        self.prefix = os.path.join(self.root, "wine")
        self.environment = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                                WINEDLLOVERRIDES="mscoree,mshtml=")
        self.environment[OWN_PREFIX_VARIABLE] = "1"
        subprocess.run(["wineboot", "--init"], env=self.environment, capture_output=True, check=True)
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.drive_d = os.path.join(self.root, "drive_d")
        os.makedirs(self.drive_d)
        os.symlink(self.drive_d, os.path.join(self.prefix, "dosdevices", "d:"))

    def wine(self, *arguments, cwd=None):
        return subprocess.run(["wine", *arguments], env=self.environment, capture_output=True, cwd=cwd)

    def remove(self):
        subprocess.run(["wineserver", "-k"], env=self.environment)
        shutil.rmtree(self.root, ignore_errors=True)


def main(arguments):
    prefix = OwnWinePrefix()
    try:
        return run_under_wine.exit_status(run_under_wine.run(arguments, prefix.environment))
    finally:
        prefix.remove()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
