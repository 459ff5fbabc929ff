#!/usr/bin/python3
"""The Slurm job array that tervanta-batch --script slurm writes, run for real: each task alone
under dash as Slurm would start it, and the whole array with sbatch --wait on a one-node cluster
that the test starts and stops itself. swath2grid is the stand-in of tests/e2e; gdal_merge.py is
Debian's own, run by /usr/bin/python3, which has GDAL's module.

Usage: slurm_array_test.py TERVANTA_BATCH TEST_CLASS
Exits 77 when every test of TEST_CLASS was skipped, so that CTest reports the skip and its reason.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from osgeo import gdal

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from one_node_cluster import OneNodeCluster, missing_reason  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from ctest_status import ctest_status  # noqa: E402

gdal.UseExceptions()

TERVANTA_BATCH = None
GDAL_MERGE = "/usr/bin/gdal_merge.py"
PYTHON = "/usr/bin/python3"
STANDIN = os.path.join(os.path.dirname(HERE), "e2e", "swath2grid_standin.py")

# swath2grid as the tasks meet it: it writes mrtswath.log into its working folder, as the real
# one does, and records when and where it ran, so that the test sees the tasks' overlap.
SWATH2GRID = """#!/bin/sh
here=$(dirname "$0")
start=$(date +%s.%N)
echo "$*" >>mrtswath.log
/usr/bin/python3 "$here/swath2grid_standin.py" "$@"
status=$?
printf '%s %s %s\\n' "$start" "$(date +%s.%N)" "$(pwd)" >>"$here/calls.txt"
exit $status
"""


def granule(index):
    """The names of granule index (0-based): one acquisition a day from 1 July 2010."""
    day = "A2010%03d" % (182 + index)
    return ("MOD02QKM.%s.0520.061.2010183141919" % day, "MOD03.%s.0520.061.2010183123456.hdf" % day, day)


class SlurmFolder:
    """A source folder of MOD02QKM granules and a tool folder with the swath2grid stand-in."""

    def __init__(self, root, count, name="modis 'terra' (2010)"):
        self.folder = os.path.join(root, name)
        os.makedirs(self.folder)
        self.granules = [granule(i) for i in range(count)]
        for name_, geolocation, _ in self.granules:
            for file in (name_ + ".hdf", geolocation):
                open(os.path.join(self.folder, file), "w").close()
        self.bin = os.path.join(root, "MRT Swath", "bin")
        os.makedirs(self.bin)
        os.makedirs(os.path.join(root, "MRT Swath", "data"))
        shutil.copy(STANDIN, os.path.join(self.bin, "swath2grid_standin.py"))
        swath2grid = os.path.join(self.bin, "swath2grid")
        with open(swath2grid, "w") as file:
            file.write(SWATH2GRID)
        os.chmod(swath2grid, 0o755)

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def fail_reprojection_of(self, index):
        with open(os.path.join(self.bin, "fail-on.txt"), "a") as file:
            file.write(self.granules[index][0] + ".hdf\n")

    def fail_stacking_of(self, index):
        # No stack can be written where a folder stands under gdal_merge.py's output name.
        os.makedirs(self.path(self.granules[index][2] + "_res.partial.tif"))

    def create_batch(self, *options):
        command = [TERVANTA_BATCH, "--product", "MOD02QKM", "--script", "slurm", "--mrt", self.bin,
                   "--gdal", os.path.dirname(GDAL_MERGE), *options, self.folder]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError("tervanta-batch failed: " + result.stdout + result.stderr)
        return self.path("process-modis.slurm")

    def parameter_file(self, index):
        return self.path(self.granules[index][0] + ".prm")

    def stack(self, index):
        return self.path(self.granules[index][2] + "_res.tif")

    def band_files(self, index):
        return [self.path("%s_res_EV_250_RefSB_b%d.tif" % (self.granules[index][2], band)) for band in (0, 1)]

    def work_folder(self, index):
        return self.path("process-modis-work", self.granules[index][0])

    def calls(self):
        """(start, end, working folder) of every swath2grid call."""
        with open(os.path.join(self.bin, "calls.txt")) as file:
            return [(float(start), float(end), folder) for start, end, folder in
                    (line.rstrip("\n").split(" ", 2) for line in file)]


def most_at_once(calls):
    events = sorted([(start, 1) for start, _, _ in calls] + [(end, -1) for _, end, _ in calls])
    running = most = 0
    for _, change in events:
        running += change
        most = max(most, running)
    return most


def task_environment(**variables):
    # Debian's python3 has GDAL's module; another python3 may come first on PATH.
    return dict(os.environ, PYTHON=PYTHON, **variables)


class FolderTestCase(unittest.TestCase):
    def setUp(self):
        if shutil.which("dash") is None or not os.path.exists(GDAL_MERGE) or not os.path.exists(PYTHON):
            self.skipTest("dash, Debian's gdal_merge.py and /usr/bin/python3 are needed")
        self.root = tempfile.mkdtemp(prefix="tervanta slurm ")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def assert_processed(self, source, index):
        dataset = gdal.Open(source.stack(index))
        self.assertEqual([dataset.GetRasterBand(band).ReadAsArray()[0][0] for band in (1, 2)], [1, 2])
        for left in [source.parameter_file(index)] + source.band_files(index):
            self.assertFalse(os.path.exists(left), left + " was not removed")

    def assert_kept(self, files):
        for kept in files:
            self.assertTrue(os.path.exists(kept), kept + " was removed after a failed step")


class SlurmTaskUnderDash(FolderTestCase):
    """Each array task as slurmd starts it: the script run by sh with SLURM_ARRAY_TASK_ID set."""

    def run_task(self, script, task=None, **variables):
        environment = task_environment(**variables)
        if task is not None:
            environment["SLURM_ARRAY_TASK_ID"] = str(task)
        return subprocess.run(["dash", script], capture_output=True, text=True, env=environment, cwd=self.root)

    def test_a_task_processes_only_its_granule_in_a_working_folder_of_its_own(self):
        source = SlurmFolder(self.root, 3)
        script = source.create_batch()
        ran = self.run_task(script, 2)
        self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
        self.assertEqual([line for line in ran.stdout.splitlines() if not line.startswith("0...")], [
            "Reprojecting 2 of 3: " + source.granules[1][0], "Stacking 2 of 3: A2010183_res.tif", "Nothing failed."])
        self.assert_processed(source, 1)
        for other in (0, 2):
            self.assertTrue(os.path.exists(source.parameter_file(other)))
            self.assertFalse(os.path.exists(source.stack(other)))
        self.assertEqual([folder for _, _, folder in source.calls()], [source.work_folder(1)])
        self.assertTrue(os.path.exists(os.path.join(source.work_folder(1), "mrtswath.log")))

    def test_a_failed_step_keeps_the_granules_files_skips_the_rest_and_exits_1(self):
        source = SlurmFolder(self.root, 2)
        source.fail_reprojection_of(0)
        source.fail_stacking_of(1)
        script = source.create_batch()
        reprojection = self.run_task(script, 1)
        self.assertEqual(reprojection.returncode, 1, reprojection.stdout + reprojection.stderr)
        self.assertTrue(reprojection.stdout.endswith("Failed: %s (reprojection).\n" % source.granules[0][0]),
                        reprojection.stdout)
        self.assertNotIn("Stacking", reprojection.stdout)
        self.assert_kept([source.parameter_file(0), source.band_files(0)[0]])
        stacking = self.run_task(script, 2)
        self.assertEqual(stacking.returncode, 1, stacking.stdout + stacking.stderr)
        self.assertTrue(stacking.stdout.endswith("Failed: %s (stacking).\n" % source.granules[1][0]), stacking.stdout)
        self.assertFalse(os.path.exists(source.parameter_file(1)), "the reprojection succeeded")
        self.assert_kept(source.band_files(1))

    def test_an_offset_lets_a_batch_go_to_the_cluster_in_parts(self):
        source = SlurmFolder(self.root, 3)
        ran = self.run_task(source.create_batch(), 1, TERVANTA_TASK_OFFSET="2")
        self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
        self.assert_processed(source, 2)
        self.assertTrue(os.path.exists(source.parameter_file(0)))

    def test_outside_slurm_or_past_the_last_granule_the_task_says_what_to_do(self):
        source = SlurmFolder(self.root, 1)
        script = source.create_batch()
        outside = self.run_task(script)
        self.assertEqual((outside.returncode, outside.stderr),
                         (2, "Submit this script with sbatch: each of its array tasks processes one granule.\n"))
        past = self.run_task(script, 2)
        self.assertEqual((past.returncode, past.stderr), (2, "No granule on line 2 of %s: create the batch again "
                                                             "and submit it.\n" % source.path("process-modis.tasks")))
        self.assertTrue(os.path.exists(source.parameter_file(0)))


class SlurmArrayOnOneNodeCluster(FolderTestCase):
    """The whole array submitted with sbatch --wait to a cluster of one node."""

    cluster = None

    @classmethod
    def setUpClass(cls):
        reason = missing_reason()
        if reason:
            raise unittest.SkipTest(reason)
        folder = tempfile.mkdtemp(prefix="tervanta-cluster-")
        cls.addClassCleanup(shutil.rmtree, folder, ignore_errors=True)
        cls.cluster = OneNodeCluster(folder)
        cls.addClassCleanup(cls.cluster.stop)
        cls.cluster.start()
        print("one-node cluster of %d CPUs: node idle %.2f s and a first batch job done %.2f s after the start"
              % (cls.cluster.cpus, cls.cluster.idle_after, cls.cluster.ready_after))

    def submit(self, script):
        submitted = time.time()
        # Debian's python3 has GDAL's module; sbatch hands its environment to the tasks.
        waited = self.cluster.command("sbatch", "--wait", "--parsable", script, variables={"PYTHON": PYTHON},
                                      timeout=600)
        job = waited.stdout.strip().split(";")[0]
        self.assertRegex(job, r"^\d+$", waited.stdout + waited.stderr)
        return job, waited.returncode, time.time() - submitted

    def task_exit_codes(self, job):
        """Each task's exit status as slurmctld recorded it: sbatch --wait sees only records still held."""
        shown = self.cluster.command("scontrol", "--oneliner", "show", "job", job).stdout
        codes = {}
        for record in shown.splitlines():
            task = re.search(r"\bArrayTaskId=(\d+)\b", record)
            code = re.search(r"\bExitCode=(\d+):\d+\b", record)
            if task and code:
                codes[int(task.group(1))] = int(code.group(1))
        return codes

    def log_of(self, source, job, task):
        with open(source.path("process-modis-logs", "%s_%d.log" % (job, task))) as file:
            return file.read()

    def test_the_array_stacks_every_granule_with_tasks_running_side_by_side(self):
        count = 16
        source = SlurmFolder(self.root, count)
        script = source.create_batch()
        submitted = time.time()
        job, status, wall = self.submit(script)
        self.assertEqual(status, 0, self.cluster.log("slurmctld.log"))
        self.assertEqual(self.task_exit_codes(job), {task: 0 for task in range(1, count + 1)})
        for index in range(count):
            self.assert_processed(source, index)
            log = self.log_of(source, job, index + 1)
            self.assertIn("Reprojecting %d of %d: %s\n" % (index + 1, count, source.granules[index][0]), log)
            self.assertTrue(log.endswith("Nothing failed.\n"), log)
        calls = source.calls()
        self.assertEqual(sorted(folder for _, _, folder in calls), sorted(source.work_folder(i) for i in range(count)))
        at_once = most_at_once(calls)
        self.assertGreater(at_once, 1, "the array's tasks ran one after the other")
        self.assertLessEqual(at_once, self.cluster.cpus, "a task took less than the one CPU it asks for")
        # A task's log is last written by its last line.
        last_end = max(os.path.getmtime(source.path("process-modis-logs", name))
                       for name in os.listdir(source.path("process-modis-logs")))
        print("%d granules: the last task ended %.2f s after the submission, up to %d tasks at once; sbatch --wait,"
              " which polls, returned after %.2f s" % (count, last_end - submitted, at_once, wall))

    def test_failed_granules_keep_their_files_and_fail_the_job_while_the_others_finish(self):
        source = SlurmFolder(self.root, 5)
        source.fail_reprojection_of(1)
        source.fail_stacking_of(3)
        job, status, _ = self.submit(source.create_batch("--slurm-throttle", "2", "--slurm-time", "10",
                                                         "--slurm-mem", "200M"))
        self.assertEqual(status, 1)
        self.assertEqual(self.task_exit_codes(job), {1: 0, 2: 1, 3: 0, 4: 1, 5: 0})
        for index in (0, 2, 4):
            self.assert_processed(source, index)
        self.assert_kept([source.parameter_file(1), source.band_files(1)[0]])
        self.assertTrue(self.log_of(source, job, 2).endswith("Failed: %s (reprojection).\n" % source.granules[1][0]))
        self.assert_kept(source.band_files(3))
        self.assertTrue(self.log_of(source, job, 4).endswith("Failed: %s (stacking).\n" % source.granules[3][0]))
        self.assertLessEqual(most_at_once(source.calls()), 2, "the throttle of 2 tasks was not kept")


def main():
    global TERVANTA_BATCH
    TERVANTA_BATCH, chosen = sys.argv[1], sys.argv[2]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(globals()[chosen])
    # Ended from outside (CTest's timeout, Ctrl-C), the test still stops the cluster's daemons.
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    try:
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    finally:
        cluster = SlurmArrayOnOneNodeCluster.cluster
        if cluster is not None:
            cluster.stop()
            shutil.rmtree(cluster.folder, ignore_errors=True)
    return ctest_status(result)


if __name__ == "__main__":
    sys.exit(main())
