#!/usr/bin/env python3
"""Runs one Windows program of the test suite with Wine, passes on all it prints as it prints it,
and exits with its status. Should the program fail, it adds how: the exit status, and that the
program printed nothing, if so.

CTest shows what a failed test printed and no more. A Windows program under Wine can fail without a
word. Qt Test, and Qt's warnings, write to the debugger (OutputDebugString) rather than to standard
output when the process has no console, as under Wine with its output in a pipe, unless
QT_FORCE_STDERR_LOGGING is set, which Wine passes on from WINEQT_FORCE_STDERR_LOGGING: a window test
that failed showed nothing of its failure. And Wine hands Linux only the low 8 bits of the Windows
exit status, while a program ended by TerminateProcess or by a job it belongs to, or one Wine could
not start, leaves no message of its own. A program that crashed, finally, is ended by Wine's
debugger, and then as often with status 0 as with its crash's: the crash counts as a failure here.

Usage: run_under_wine.py PROGRAM [ARGUMENT...]
"""
import os
import re
import signal
import subprocess
import sys
import threading

# Wine keeps the low 8 bits of these Windows statuses (NTSTATUS), which are all Linux sees.
KNOWN_STATUSES = {
    3: "abort(), or a status ending in 0x03",
    5: "0xC0000005, an access violation, if it crashed",
    0xFD: "0xC00000FD, a stack overflow, if it crashed",
    0x35: "0xC0000135, a DLL that was not found, if it did not start",
    0x09: "0xC0000409, a failed check of the C runtime (fail fast), if it crashed",
}

# What Wine prints of a crash, whatever WINEDEBUG says, before its debugger ends the program.
CRASH = re.compile(rb"^wine: (Unhandled .*?)(?:, starting debugger\.\.\.)?\r?$", re.MULTILINE)


DRAIN_SECONDS = 10


def run(arguments, environment=None):
    """Runs wine with arguments, passing on what the program prints; returns its exit status."""
    environment = dict(environment or os.environ, WINEQT_FORCE_STDERR_LOGGING="1")
    program = subprocess.Popen(["wine", *arguments], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=environment)
    printed = bytearray()
    lock = threading.Lock()

    # Each stream goes on to its own, so that a caller reading the program's errors finds them there.
    def pass_on(stream, out):
        while True:
            chunk = stream.read1(65536)
            if not chunk:
                break
            with lock:
                printed.extend(chunk)
                out.write(chunk)
                out.flush()

    readers = [threading.Thread(target=pass_on, args=(program.stdout, sys.stdout.buffer), daemon=True),
               threading.Thread(target=pass_on, args=(program.stderr, sys.stderr.buffer), daemon=True)]
    for reader in readers:
        reader.start()
    status = program.wait()
    # A process the program started and left running holds its output open: what the program
    # printed is in by now, and the run ends with the program, not with what it left behind.
    for reader in readers:
        reader.join(timeout=DRAIN_SECONDS)
    if any(reader.is_alive() for reader in readers):
        with lock:
            print("\n%s left processes running that still hold its output." % os.path.basename(arguments[0]),
                  flush=True)
    crash = CRASH.search(printed)
    if crash:
        print("\n%s crashed under Wine: %s." % (os.path.basename(arguments[0]), crash.group(1).decode(errors="replace")),
              flush=True)
        status = status or 1
    if status != 0:
        say(arguments[0], status, len(printed))
    return status


def say(program, status, printed):
    name = os.path.basename(program)
    if status < 0:
        ended = "was killed by %s" % signal.Signals(-status).name
    else:
        ended = "exited with status %d" % status
        if status in KNOWN_STATUSES:
            ended += " (%s)" % KNOWN_STATUSES[status]
    words = "having printed nothing" if printed == 0 else "after the output above"
    print("\n%s %s under Wine, %s." % (name, ended, words), flush=True)


def exit_status(status):
    """The status a shell gives a program that ended as a Popen status says."""
    return 128 - status if status < 0 else status


def main(arguments):
    if not arguments:
        sys.exit(__doc__)
    return exit_status(run(arguments))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
