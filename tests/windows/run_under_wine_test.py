#!/usr/bin/env python3
"""run_under_wine.py, which runs every Windows test program, makes a failed Qt Test program's words
reach its output, and says how a failed program ended, above all one that printed nothing, which
CTest would show as a failure without a word.

Usage: run_under_wine_test.py SILENT_EXIT_EXE FAILING_QT_TEST_EXE
"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WRAPPER = os.path.join(HERE, "run_under_wine.py")
PROGRAM = None
FAILING_QT_TEST = None
NAME = "tervanta_silent_exit.exe"


def run(*command):
    # Wine's debugger, which a crash starts, takes minutes on a busy machine.
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)


class RunUnderWine(unittest.TestCase):
    def test_a_failed_qt_test_says_why_through_the_wrapper_and_nothing_under_wine_alone(self):
        alone = run("wine", FAILING_QT_TEST)
        self.assertEqual(alone.returncode, 1)
        self.assertEqual(alone.stdout, "", "Qt Test under wine alone writes to the debugger")
        wrapped = run(sys.executable, WRAPPER, FAILING_QT_TEST)
        self.assertEqual(wrapped.returncode, 1, wrapped.stdout)
        self.assertIn("FAIL!  : FailingTest::failsSayingWhy() the reason this test failed", wrapped.stdout)
        self.assertIn("tervanta_failing_qt_test.exe exited with status 1 under Wine, after the output above.",
                      wrapped.stdout)

    def test_a_program_that_fails_without_a_word_is_silent_under_wine_alone(self):
        for how, status in (("3", 3), ("terminate", 7)):
            with self.subTest(how):
                alone = run("wine", PROGRAM, how)
                self.assertEqual(alone.returncode, status)
                self.assertEqual(alone.stdout, "", "the failure this wrapper is for is silent under wine")

    def test_the_wrapper_says_how_a_silent_program_ended(self):
        for how, status, said in (
                ("3", 3, "exited with status 3 (abort(), or a status ending in 0x03) under Wine, "
                         "having printed nothing."),
                ("terminate", 7, "exited with status 7 under Wine, having printed nothing."),
):
            with self.subTest(how):
                wrapped = run(sys.executable, WRAPPER, PROGRAM, how)
                self.assertEqual(wrapped.returncode, status, wrapped.stdout)
                self.assertIn("\n%s %s" % (NAME, said), wrapped.stdout)

    def test_a_crash_fails_though_wines_debugger_may_end_the_program_with_status_0(self):
        for attempt in range(3):
            wrapped = run(sys.executable, WRAPPER, PROGRAM, "crash")
            self.assertIn(wrapped.returncode, (1, 5), wrapped.stdout)
            self.assertIn("\n%s crashed under Wine: Unhandled page fault on write access to 0000000000000000 at "
                          "address " % NAME, wrapped.stdout)

    def test_the_wrapper_passes_on_what_a_failed_program_printed_before_its_status(self):
        wrapped = run(sys.executable, WRAPPER, PROGRAM, "say")
        self.assertEqual(wrapped.returncode, 1)
        self.assertRegex(wrapped.stdout, r"^a word before failing\r?\n\n%s exited with status 1 under Wine, "
                                         r"after the output above\.\n$" % NAME)

    def test_the_wrapper_adds_nothing_to_a_program_that_succeeds(self):
        wrapped = run(sys.executable, WRAPPER, PROGRAM, "0")
        self.assertEqual((wrapped.returncode, wrapped.stdout), (0, ""))


if __name__ == "__main__":
    FAILING_QT_TEST = sys.argv.pop(2)
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
