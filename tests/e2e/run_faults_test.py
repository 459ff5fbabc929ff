#!/usr/bin/python3
"""tervanta-batch --run, and the shell script, when things go wrong: killed outright, interrupted,
on a disk that fills, with a tool that hangs. Whatever happens, no file under a stack's name is
broken, nothing finished is lost, the run says what happened, and the same command run again
finishes the job. The tools are a swath2grid stand-in that writes real GeoTIFFs, Debian's real
gdal_merge.py, and for the faults a stacker that writes half its output and waits.

Usage: run_faults_test.py TERVANTA_BATCH CLASS
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from osgeo import gdal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ctest_status import ctest_status  # noqa: E402

gdal.UseExceptions()

TERVANTA_BATCH = None
HERE = os.path.dirname(os.path.abspath(__file__))
GDAL_MERGE = "/usr/bin/gdal_merge.py"
# Debian's python3 has GDAL's module; another python3 may come first on PATH.
PYTHON = "/usr/bin/python3"
HALF_A_STACKER = """#!/bin/sh
# Writes the start of a GeoTIFF under the name after -o, then waits to be killed.
while [ "$#" -gt 0 ]; do
  if [ "$1" = -o ]; then printf 'II*\\000half a stack' > "$2"; fi
  shift
done
exec sleep 600
"""
# A stacker that starts a child of its own, leaves both process numbers beside itself, and waits.
STARTING_A_CHILD = """#!/bin/sh
sleep 600 &
echo "$$ $!" > "$0.pids"
wait
"""
# Three bands of MOD021KM's sixteen.
MASK = "1 0 1 0 0 0 0 0 0 0 0 0 0 0 0 1"
WAIT = 60


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("waited %d s for %s" % (WAIT, what))
        time.sleep(0.05)


def process_ended(pid):
    """True once the process is gone or a zombie; a killed process takes a moment to go."""
    try:
        wait_for(lambda: not os.path.exists("/proc/%d" % pid) or open("/proc/%d/stat" % pid).read().split()[2] == "Z",
                 "process %d to end" % pid)
    except (AssertionError, FileNotFoundError, ProcessLookupError):
        return not os.path.exists("/proc/%d" % pid)
    return True


def group_ended(group):
    """True once no process of the group is left but zombies, which are ended and wait to be reaped."""
    def live_members():
        members = []
        for name in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/stat" % name) as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[2]) == group and fields[0] != "Z":
                members.append(int(name))
        return members
    try:
        wait_for(lambda: not live_members(), "the process group %d to end" % group)
    except AssertionError:
        return False
    return True


class RunFixture(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(GDAL_MERGE) or shutil.which("dash") is None:
            self.skipTest("Debian's gdal_merge.py and dash are needed")
        self.root = tempfile.mkdtemp(prefix="tervanta faults ")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.mrt_bin = os.path.join(self.root, "MRT", "bin")
        os.makedirs(self.mrt_bin)
        os.makedirs(os.path.join(self.root, "MRT", "data"))
        swath2grid = os.path.join(self.mrt_bin, "swath2grid")
        shutil.copy(os.path.join(HERE, "swath2grid_standin.py"), swath2grid)
        os.chmod(swath2grid, 0o755)
        self.stacker = os.path.join(self.root, "half-a-stacker")
        with open(self.stacker, "w") as stacker:
            stacker.write(HALF_A_STACKER)
        os.chmod(self.stacker, 0o755)
        self.addCleanup(self.end_stragglers)

    def end_stragglers(self):
        """No stand-in of a test may outlive it, whatever the test found."""
        for pid in self.stand_in_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def make_granules(self, count, folder=None):
        self.folder = folder or os.path.join(self.root, "HDF files")
        os.makedirs(self.folder, exist_ok=True)
        self.granules = ["MOD021KM.A2010%03d.0520.005.2010001141919" % (183 + day) for day in range(count)]
        for day, granule in enumerate(self.granules):
            for name in (granule + ".hdf", "MOD03.A2010%03d.0520.005.2010001123456.hdf" % (183 + day)):
                open(os.path.join(self.folder, name), "w").close()

    def steer(self, name, lines):
        with open(os.path.join(self.mrt_bin, name), "w") as file:
            file.write("".join(line + "\n" for line in lines))

    def stack(self, index):
        return os.path.join(self.folder, "A2010%03d_res.tif" % (183 + index))

    def partial_stack(self, index):
        return os.path.join(self.folder, "A2010%03d_res.partial.tif" % (183 + index))

    def band_files(self, index):
        return [os.path.join(self.folder, "A2010%03d_res_EV_1KM_Emissive_b%d.tif" % (183 + index, band))
                for band in (0, 2, 15)]

    def parameter_file(self, index):
        return os.path.join(self.folder, self.granules[index] + ".prm")

    def stand_in_pids(self):
        return [int(name) for name in os.listdir(os.path.join(self.mrt_bin, "pids"))] \
            if os.path.isdir(os.path.join(self.mrt_bin, "pids")) else []

    def command(self, *options):
        return [TERVANTA_BATCH, "--product", "MOD021KM", "--bands", MASK, "--mrt", self.mrt_bin,
                "--gdal", os.path.dirname(GDAL_MERGE), *options, self.folder]

    def start(self, *options, python=PYTHON, ignoring=()):
        """Starts the command in a process group of its own, as a shell starts a job, with the
        signals in ignoring ignored as nohup ignores SIGHUP."""
        def ignore():
            for number in ignoring:
                signal.signal(number, signal.SIG_IGN)
        run = subprocess.Popen(self.command(*options), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=dict(os.environ, PYTHON=python), start_new_session=True, preexec_fn=ignore)
        self.addCleanup(lambda: run.poll() is not None or run.kill())
        return run

    def run_command(self, *options, python=PYTHON):
        return subprocess.run(self.command(*options), capture_output=True, text=True, env=dict(os.environ, PYTHON=python))

    def assert_stack_opens(self, index, bands=3):
        dataset = gdal.Open(self.stack(index))
        self.assertEqual(dataset.RasterCount, bands, self.stack(index))
        self.assertTrue((dataset.GetRasterBand(bands).ReadAsArray() == 16).all())

    def assert_no_broken_stack(self):
        for index in range(len(self.granules)):
            if os.path.exists(self.stack(index)):
                self.assert_stack_opens(index)

    def assert_finished(self, ran):
        self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
        self.assertTrue(ran.stdout.endswith(". Nothing failed.\n"), ran.stdout)
        for index in range(len(self.granules)):
            self.assert_stack_opens(index)
            self.assertFalse(os.path.exists(self.partial_stack(index)))


class RunFaults(RunFixture):
    def test_a_run_killed_while_stacking_leaves_no_broken_stack_and_the_same_command_finishes(self):
        self.make_granules(6)
        run = self.start("--run", "--jobs", "3", python=self.stacker)
        wait_for(lambda: all(os.path.exists(self.partial_stack(index)) for index in range(3)), "three half stacks")
        os.killpg(run.pid, signal.SIGKILL)
        run.wait()

        self.assert_no_broken_stack()
        for index in range(3):
            for band in self.band_files(index):
                self.assertTrue(os.path.exists(band), band + " of a granule whose stack was not finished was removed")
        self.assert_finished(self.run_command("--run", "--jobs", "3"))

    def test_the_shell_script_killed_midway_leaves_no_broken_stack_and_its_half_stack_goes_next_time(self):
        self.make_granules(2)
        self.assertEqual(self.run_command("--script", "sh").returncode, 0)
        script = os.path.join(self.folder, "process-modis.sh")
        ran = subprocess.Popen(["dash", script], stdout=subprocess.PIPE, text=True,
                               env=dict(os.environ, PYTHON=self.stacker), start_new_session=True)
        wait_for(lambda: os.path.exists(self.partial_stack(0)), "the first half stack")
        os.killpg(ran.pid, signal.SIGKILL)
        ran.communicate()

        self.assertFalse(os.path.exists(self.stack(0)))
        self.assertEqual(self.run_command("--script", "sh").returncode, 0)
        again = subprocess.run(["dash", script], capture_output=True, text=True, env=dict(os.environ, PYTHON=PYTHON))
        self.assert_finished(again)

    def start_hanging(self, ignoring=()):
        """Four granules, two of them under way, each hanging after its first band file."""
        self.make_granules(4)
        self.steer("hang-on.txt", [granule + ".hdf" for granule in self.granules])
        run = self.start("--run", "--jobs", "2", ignoring=ignoring)
        wait_for(lambda: all(os.path.exists(self.band_files(index)[0]) for index in range(2)), "two reprojections")
        return run

    def interrupt_with(self, number, to_group):
        run = self.start_hanging()
        if to_group:
            os.killpg(run.pid, number)  # as a terminal sends Ctrl+C to the job in front
        else:
            os.kill(run.pid, number)
        out, err = run.communicate(timeout=WAIT)

        self.assertEqual(run.returncode, 130, out + err)
        self.assertTrue(out.endswith("Interrupted: reprojected 0 of 4 granules, stacked 0 of 4. Nothing failed.\n"),
                        out)
        self.assertIn("Run the same command again to finish what was left.", err)
        self.assertEqual(len(self.stand_in_pids()), 2, "no granule starts after the interrupt")
        for pid in self.stand_in_pids():
            self.assertTrue(process_ended(pid), "swath2grid %d outlived the run" % pid)
        for index in range(4):
            self.assertTrue(os.path.exists(self.parameter_file(index)))
            self.assertFalse(os.path.exists(self.band_files(index)[0]), "half a reprojection was left")
        self.steer("hang-on.txt", [])
        self.assert_finished(self.run_command("--run"))

    def test_ctrl_c_ends_the_tools_keeps_the_parameter_files_and_exits_130(self):
        self.interrupt_with(signal.SIGINT, to_group=True)

    def test_sigterm_ends_the_tools_keeps_the_parameter_files_and_exits_130(self):
        self.interrupt_with(signal.SIGTERM, to_group=False)

    def test_a_closed_terminal_ends_the_tools_keeps_the_parameter_files_and_exits_130(self):
        self.interrupt_with(signal.SIGHUP, to_group=False)

    def test_a_hangup_ignored_as_under_nohup_leaves_the_run_going_to_its_end(self):
        run = self.start_hanging(ignoring=(signal.SIGHUP,))
        os.kill(run.pid, signal.SIGHUP)
        # The run is still there to see the hung calls go on, and finishes the batch.
        time.sleep(0.5)
        self.steer("hang-on.txt", [])
        out, err = run.communicate(timeout=WAIT)

        self.assertEqual(run.returncode, 0, out + err)
        self.assertTrue(out.endswith(". Nothing failed.\n"), out)

    def test_a_second_ctrl_c_while_the_run_is_ending_exits_130_at_once(self):
        run = self.start_hanging()
        # The ending sticks, as on a hung disk: the calls' log can be opened by no one.
        for granule in self.granules[:2]:
            log = os.path.join(self.folder, "tervanta-run", granule, "output.log")
            os.remove(log)
            os.mkfifo(log)
        os.killpg(run.pid, signal.SIGINT)
        time.sleep(0.5)
        os.killpg(run.pid, signal.SIGINT)
        out, err = run.communicate(timeout=WAIT)

        self.assertEqual(run.returncode, 130, out + err)
        self.assertIn("Interrupted again: the tools are ended at once", err)
        for pid in self.stand_in_pids():
            self.assertTrue(process_ended(pid), "swath2grid %d outlived the run" % pid)

    def test_a_killed_run_takes_its_tools_and_what_they_started_with_it(self):
        self.make_granules(1)
        stacker = os.path.join(self.root, "stacker-starting-a-child")
        with open(stacker, "w") as file:
            file.write(STARTING_A_CHILD)
        os.chmod(stacker, 0o755)
        run = self.start("--run", python=stacker)
        wait_for(lambda: os.path.exists(stacker + ".pids") and os.path.getsize(stacker + ".pids") > 0,
                 "the stacker and its child")
        with open(stacker + ".pids") as file:
            pids = [int(pid) for pid in file.read().split()]
        self.addCleanup(lambda: [os.kill(pid, signal.SIGKILL) for pid in pids if not process_ended(pid)])
        os.kill(run.pid, signal.SIGKILL)
        run.communicate()

        for pid in pids:
            self.assertTrue(process_ended(pid), "%d, of the stacker's group, outlived the run" % pid)

    def test_nothing_a_finished_call_started_outlives_it(self):
        self.make_granules(2)
        self.assert_finished(self.run_command("--run"))
        for pid in self.stand_in_pids():
            self.assertTrue(group_ended(pid), "the group of swath2grid %d outlived it" % pid)

    def test_the_step_timeout_ends_a_hung_tool_and_fails_its_granule_alone(self):
        self.make_granules(3)
        self.steer("hang-on.txt", [self.granules[1] + ".hdf"])
        ran = self.run_command("--run", "--jobs", "3", "--step-timeout", "0:00:02")

        self.assertEqual(ran.returncode, 3, ran.stdout + ran.stderr)
        self.assertTrue(ran.stdout.endswith("Failed: %s (reprojection).\n" % self.granules[1]), ran.stdout)
        self.assertIn("\n    timed out after 0:00:02\n", ran.stderr)
        for pid in self.stand_in_pids():
            self.assertTrue(process_ended(pid), "swath2grid %d outlived its time limit" % pid)
        self.assert_stack_opens(0)
        self.assert_stack_opens(2)
        self.assertTrue(os.path.exists(self.parameter_file(1)))


class RunOnAFullDisk(RunFixture):
    """A disk of 40 MiB of which a file of the analyst's takes 22 MB: each granule's three band
    files take 5.9 MB and its stack as much, so the third granule's stack finds the disk full, and
    once the file is gone every granule fits."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        super().setUp()
        self.disk = os.path.join(self.root, "disk")
        os.makedirs(self.disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=40m", "tmpfs", self.disk], capture_output=True,
                                 text=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + mounted.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", self.disk])
        self.filler = os.path.join(self.disk, "someone else's file")
        with open(self.filler, "wb") as filler:
            filler.write(b"\0" * 22000000)

    def test_a_full_disk_stops_the_run_keeps_what_is_finished_and_a_rerun_finishes_once_there_is_room(self):
        self.make_granules(4, os.path.join(self.disk, "HDF files"))
        self.steer("pixels.txt", ["1400"])
        ran = self.run_command("--run", "--jobs", "1")

        self.assertEqual(ran.returncode, 3, ran.stdout + ran.stderr)
        self.assertTrue(ran.stdout.split("\n")[-2].startswith("Stopped: "), ran.stdout)
        full = "the disk holding %s/ is full (" % self.folder
        self.assertIn(full, ran.stderr)
        self.assertIn("No further granule was started: " + full, ran.stderr)
        started = [line for line in ran.stdout.splitlines() if line.startswith("Reprojecting ")]
        finished = [index for index in range(4) if os.path.exists(self.stack(index))]
        self.assertTrue(finished, ran.stdout)
        for index in finished:
            self.assert_stack_opens(index)
        self.assertEqual(len(started), len(finished) + 1, "a granule was started after the disk filled")

        os.remove(self.filler)
        self.assert_finished(self.run_command("--run", "--jobs", "1"))


def main():
    global TERVANTA_BATCH
    TERVANTA_BATCH, chosen = sys.argv[1], sys.argv[2]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(globals()[chosen])
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    return ctest_status(result)


if __name__ == "__main__":
    sys.exit(main())
