"""The exit status CTest reads from a Python test script run as one CTest test."""

# The SKIP_RETURN_CODE the CMake files give these tests.
SKIPPED = 77


def ctest_status(result):
    """0 when the suite passed, 1 when it failed, SKIPPED when every test of it was skipped; the
    reasons for skips are printed, since CTest shows only the output."""
    for _, reason in result.skipped:
        print("skipped: " + reason)
    if not result.wasSuccessful():
        return 1
    return SKIPPED if result.skipped and len(result.skipped) >= result.testsRun else 0
