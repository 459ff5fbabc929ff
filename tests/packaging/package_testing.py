"""What the package tests share: finding a package in dist/, the small granule folder that an
installed tervanta-batch runs on, and a test runner whose exit status tells CTest when every test
was skipped."""
import glob
import os
import sys
import unittest

GRANULES = ["MOD021KM.A2010183.0520.005.2010183141919.hdf", "MOD021KM.A2010184.0610.005.2010184141919.hdf"]
GEOLOCATION = ["MOD03.A2010183.0520.005.2010183123456.hdf", "MOD03.A2010184.0610.005.2010184123456.hdf"]
PARAMETER_FILES = [name[: -len(".hdf")] + ".prm" for name in GRANULES]

# CTest reports a test that exits with this status as skipped (SKIP_RETURN_CODE).
EXIT_SKIPPED = 77
# What the notices of a package with the desktop tool say of the map data its AOI window carries.
MAP_DATA_NOTICE = ["Natural Earth", "world-atlas package, version 2.0.2", "ISC licence",
                   "Copyright 2013-2019 Michael Bostock"]


def find_package(dist, pattern):
    """The one package in dist matching pattern, or a skip that says how to make it."""
    matches = glob.glob(os.path.join(dist, pattern))
    if not matches:
        raise unittest.SkipTest("no %s in %s: scripts/package.sh builds the packages" % (pattern, dist))
    if len(matches) > 1:
        raise AssertionError("several packages match %s: %s" % (pattern, ", ".join(matches)))
    return matches[0]


def package_version(path, prefix):
    """The version in a package's file name, e.g. 0.1.0 from tervanta_0.1.0_amd64.deb."""
    return os.path.basename(path)[len(prefix):].split("_")[0].split("-")[0]


def write_granule_folder(folder):
    """Two MOD021KM granules and their geolocation files: the smallest folder with a real pairing."""
    os.makedirs(folder, exist_ok=True)
    for name in GRANULES + GEOLOCATION:
        open(os.path.join(folder, name), "w").close()


def main(test_names):
    """Runs the named tests (all of the module's when none is named); when none ran because all
    were skipped, exits with EXIT_SKIPPED so that CTest says so."""
    result = unittest.main(argv=sys.argv[:1] + test_names, verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A skip in setUpClass is recorded once for the class, not as a test that ran.
    skipped_tests = sum(1 for test, _ in result.skipped if isinstance(test, unittest.TestCase))
    if result.skipped and result.testsRun == skipped_tests:
        sys.exit(EXIT_SKIPPED)
    sys.exit(0)
