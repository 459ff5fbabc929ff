"""A Slurm cluster of one node, started and stopped by a test, with every file in one folder.

munged runs with its own key, socket and pid file; slurmctld and slurmd run as root on ports the
cluster chose itself, so that neither clashes with a real cluster or system munge on the machine.
Nothing goes through systemd, and stop() ends the daemons by their pid files.
"""
import os
import shutil
import signal
import socket
import subprocess
import time

NODE = "tervanta-node"
DAEMONS = ("munged", "mungekey", "slurmctld", "slurmd", "sbatch", "squeue", "scontrol", "scancel", "sinfo")


def missing_reason():
    """Why this machine cannot start the cluster, or None when it can."""
    if os.geteuid() != 0:
        return "the one-node Slurm cluster runs its daemons as root; run the test as root"
    missing = [program for program in DAEMONS if shutil.which(program, path=os.environ.get("PATH", "") + ":/usr/sbin") is None]
    if missing:
        return "Debian's slurm-wlm and munge are needed (missing: %s)" % ", ".join(missing)
    return None


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def memory_mb():
    with open("/proc/meminfo") as file:
        for line in file:
            if line.startswith("MemTotal:"):
                return int(line.split()[1]) // 1024
    return 1


def program(name):
    return shutil.which(name, path=os.environ.get("PATH", "") + ":/usr/sbin")


class OneNodeCluster:
    def __init__(self, folder, cpus=None, min_job_age=3600):
        self.folder = folder
        self.cpus = cpus or os.cpu_count()
        self.min_job_age = min_job_age
        self.conf = os.path.join(folder, "slurm.conf")
        self.munge_socket = os.path.join(folder, "munge", "munge.socket")
        self.pid_files = [os.path.join(folder, name) for name in ("slurmd.pid", "slurmctld.pid", "munge/munged.pid")]
        self.environment = dict(os.environ, SLURM_CONF=self.conf)

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def start(self, timeout=60):
        """Starts munged, slurmctld and slurmd; returns once a batch job has run. Sets idle_after
        and ready_after, the seconds from the start until the node was idle and until then."""
        started = time.monotonic()
        self._start_munge()
        self._write_conf()
        self._run(program("slurmctld"), "-f", self.conf)
        self._run(program("slurmd"), "-f", self.conf, "-N", NODE)
        self._wait_for_idle_node(timeout)
        self.idle_after = time.monotonic() - started
        # slurmctld starts no batch job in its first seconds, although the node is idle.
        self._wait_for_batch_job(timeout)
        self.ready_after = time.monotonic() - started

    def stop(self):
        """Cancels every job, then ends the daemons by their pid files; safe after a failed start."""
        if os.path.exists(self.path("slurmctld.pid")):
            subprocess.run([program("scancel"), "--full", "--user", "root"], env=self.environment,
                           capture_output=True, timeout=30)
        for pid_file in self.pid_files:
            self._end(pid_file)
            # A second stop must not signal whatever process has taken the pid since.
            try:
                os.remove(pid_file)
            except OSError:
                pass

    def command(self, *arguments, variables=None, timeout=60):
        """Runs a Slurm client against this cluster, with variables added to its environment."""
        return subprocess.run(list(arguments), env=dict(self.environment, **(variables or {})), capture_output=True,
                              text=True, timeout=timeout)

    def log(self, name):
        try:
            with open(self.path(name), errors="replace") as file:
                return file.read()[-4000:]
        except OSError:
            return ""

    def _run(self, *arguments):
        result = subprocess.run(list(arguments), env=self.environment, capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise RuntimeError("%s failed (%d): %s%s" % (arguments[0], result.returncode, result.stdout, result.stderr))

    def _start_munge(self):
        # munged refuses a socket whose folders are not searchable by everyone.
        os.chmod(self.folder, 0o711)
        folder = self.path("munge")
        os.makedirs(folder)
        os.chmod(folder, 0o711)
        key = os.path.join(folder, "munge.key")
        self._run(program("mungekey"), "-c", "-k", key)
        os.chmod(key, 0o400)
        self._run(program("munged"), "--key-file=" + key, "--socket=" + self.munge_socket,
                  "--pid-file=" + os.path.join(folder, "munged.pid"), "--log-file=" + os.path.join(folder, "munged.log"),
                  "--seed-file=" + os.path.join(folder, "munged.seed"), "--origin=127.0.0.1")

    def _write_conf(self):
        for name in ("state", "spool"):
            os.makedirs(self.path(name))
        settings = [
            "ClusterName=tervanta",
            # slurmctld runs only on the host that SlurmctldHost names.
            "SlurmctldHost=%s(127.0.0.1)" % socket.gethostname().split(".")[0],
            "SlurmctldPort=%d" % free_port(),
            "SlurmdPort=%d" % free_port(),
            "SlurmUser=root",
            "SlurmdUser=root",
            "AuthType=auth/munge",
            "CredType=cred/munge",
            "AuthInfo=socket=" + self.munge_socket,
            "StateSaveLocation=" + self.path("state"),
            "SlurmdSpoolDir=" + self.path("spool"),
            "SlurmctldPidFile=" + self.path("slurmctld.pid"),
            "SlurmdPidFile=" + self.path("slurmd.pid"),
            "SlurmctldLogFile=" + self.path("slurmctld.log"),
            "SlurmdLogFile=" + self.path("slurmd.log"),
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_CPU",
            "ReturnToService=2",
            "MailProg=/bin/true",
            "MpiDefault=none",
            "SchedulerParameters=batch_sched_delay=0",
            # sbatch --wait only sees the records Slurm still holds; a failed task's record must
            # outlive the last task of its array.
            "MinJobAge=%d" % self.min_job_age,
            # A task's --mem must fit the node's memory, which slurmd finds no smaller than this.
            "NodeName=%s NodeAddr=127.0.0.1 CPUs=%d RealMemory=%d State=UNKNOWN" % (NODE, self.cpus, memory_mb() * 9 // 10),
            "PartitionName=debug Nodes=%s Default=YES MaxTime=INFINITE State=UP" % NODE,
        ]
        with open(self.conf, "w") as file:
            file.write("\n".join(settings) + "\n")

    def _wait_for_idle_node(self, timeout):
        deadline = time.monotonic() + timeout
        state = ""
        while time.monotonic() < deadline:
            state = self.command(program("sinfo"), "--noheader", "--format=%T", timeout=30).stdout.strip()
            if state == "idle":
                return
            time.sleep(0.05)
        raise RuntimeError("the node is %r, not idle, after %d s.\nslurmctld.log:\n%s\nslurmd.log:\n%s"
                           % (state, timeout, self.log("slurmctld.log"), self.log("slurmd.log")))

    def _wait_for_batch_job(self, timeout):
        submitted = self.command(program("sbatch"), "--parsable", "--wrap=true", "--output=/dev/null")
        job = submitted.stdout.strip()
        if submitted.returncode != 0:
            raise RuntimeError("sbatch failed: " + submitted.stderr)
        deadline = time.monotonic() + timeout
        state = ""
        while time.monotonic() < deadline:
            shown = self.command(program("scontrol"), "--oneliner", "show", "job", job).stdout
            state = shown.split("JobState=")[1].split()[0] if "JobState=" in shown else ""
            if state == "COMPLETED":
                return
            if state not in ("PENDING", "CONFIGURING", "RUNNING", "COMPLETING"):
                break
            time.sleep(0.05)
        raise RuntimeError("the first batch job is %r.\nslurmctld.log:\n%s" % (state, self.log("slurmctld.log")))

    @staticmethod
    def _end(pid_file, timeout=30):
        try:
            with open(pid_file) as file:
                pid = int(file.read().strip())
        except (OSError, ValueError):
            return
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.05)
        os.kill(pid, signal.SIGKILL)
