"""What the next run does with the record of a run killed outright: it ends
what that run left (the processes it recorded, by pid and start time, so
that a pid used again is spared; what runs in their sessions and folders;
the copies of its client), puts back the dial-link handler state it saved,
keeps its client's data and removes its folders; a run still going is left
alone. Beside it: the handler's removal never puts back a default naming the
entry it removes, and the kept logs of a run still going are never pruned.

  run_record_test.py <repository root>
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, os.path.join(ROOT, "tests", "rig"))
import run_record  # noqa: E402
import run_supervisor  # noqa: E402

HANDLER = os.path.join(ROOT, "scripts", "install-url-handler.sh")
OTHER_DEFAULT = "[Default Applications]\nx-scheme-handler/qvc=other.desktop\n"


def wait_for(test, what, seconds=60):
    end = time.monotonic() + seconds
    while not test():
        if time.monotonic() >= end:
            raise AssertionError("no %s within %d s" % (what, seconds))
        time.sleep(0.05)


class RecordTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ktrecord.")
        self.children = []
        self.env = {"XDG_DATA_HOME": os.path.join(self.work, "data"),
                    "XDG_CONFIG_HOME": os.path.join(self.work, "config"), "HOME": self.work}
        self.saved_env = {k: os.environ.get(k) for k in self.env}
        os.environ.update(self.env)
        os.makedirs(self.env["XDG_CONFIG_HOME"])
        self.mimeapps = os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list")
        with open(self.mimeapps, "w") as f:
            f.write(OTHER_DEFAULT)

    def tearDown(self):
        for child in self.children:
            if child.poll() is None:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
        for key, value in self.saved_env.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, argv, **kwargs):
        child = subprocess.Popen(argv, start_new_session=True, stdin=subprocess.DEVNULL, **kwargs)
        self.children.append(child)
        wait_for(lambda: run_record.start_time(child.pid) is not None, "start of %s" % argv[0])
        return child

    def gone(self, child):
        """Ended (reaped here) or never ours to end."""
        return child.poll() is not None

    def handler(self, *args):
        subprocess.run(["bash", HANDLER] + list(args), check=True, env=dict(os.environ, **self.env),
                       stdout=subprocess.DEVNULL)

    def ended_supervisor(self):
        """The pid and start of a supervisor that has ended."""
        child = self.start(["sleep", "60"])
        start = run_record.start_time(child.pid)
        child.kill()
        child.wait()
        return [child.pid, start]

    def test_what_a_killed_run_left_is_ended_put_back_kept_and_removed(self):
        run_dir = tempfile.mkdtemp(prefix="tessaroval-run.", dir=self.work)
        rig_dir = tempfile.mkdtemp(prefix="ktrig.", dir=self.work)
        client_root = os.path.join(run_dir, "client")
        os.makedirs(os.path.join(client_root, "appdata", "Tessaroval"))
        with open(os.path.join(client_root, "appdata", "Tessaroval", "grpitems.dat"), "w") as f:
            f.write("NAME=Cy Lee\r\n")
        logs = tempfile.mkdtemp(prefix="run-20260101-000000.", dir=self.work)
        # A program of the client's name, started as a copy of it is.
        program = os.path.join(self.work, "tessaroval")
        shutil.copy("/bin/sleep", program)

        recorded = self.start(["sh", "-c", "sleep 300 & wait"])  # a session leader with a member
        wait_for(lambda: len(run_record.rigproc.session_members(recorded.pid)) == 2, "member of the session")
        member = [p for p in run_record.rigproc.session_members(recorded.pid) if p != recorded.pid][0]
        reused = self.start(["sleep", "300"])  # its pid recorded with another start: another process's now
        in_folder = self.start(["sleep", "300"], cwd=rig_dir)
        copy = self.start([program, "300"], env=dict(os.environ, TESSAROVAL_ROOT=client_root))

        record = run_record.Record()
        record.create(kept=os.path.join(self.env["XDG_DATA_HOME"], "tessaroval-run", "client"), run_dir=run_dir,
                      rig_dir=rig_dir, run_logs=logs, client_root=client_root, program=program, handler=True)
        record.note_pid(recorded.pid)
        record.data["processes"][str(reused.pid)] = run_record.start_time(reused.pid) - 1
        record.data["supervisor"] = self.ended_supervisor()
        record.write()
        self.handler("--saved", record.handler_saved(), program)
        with open(self.mimeapps) as f:
            self.assertIn("tessaroval-qvc.desktop", f.read())

        run_record.clean_up_killed_runs()

        for child in (recorded, in_folder, copy):
            wait_for(lambda child=child: self.gone(child), "end of %s" % child.args)
        self.assertFalse(run_record.rigproc.running(member), "a member of a recorded session was left")
        self.assertFalse(self.gone(reused), "a pid used again by another process was ended")
        with open(self.mimeapps) as f:
            self.assertEqual(OTHER_DEFAULT, f.read())
        self.assertFalse(os.path.exists(os.path.join(self.env["XDG_DATA_HOME"], "applications",
                                                     "tessaroval-qvc.desktop")))
        kept = os.path.join(self.env["XDG_DATA_HOME"], "tessaroval-run", "client", "appdata", "Tessaroval")
        with open(os.path.join(kept, "grpitems.dat")) as f:
            self.assertEqual("NAME=Cy Lee\n", f.read())
        for folder in (run_dir, rig_dir, record.folder):
            self.assertFalse(os.path.exists(folder), folder)
        self.assertTrue(os.path.isdir(logs), "the killed run's kept logs went")

    def test_a_run_still_going_and_an_unreadable_record_are_left_alone(self):
        alive = run_record.Record()
        alive.create(run_dir=tempfile.mkdtemp(prefix="tessaroval-run.", dir=self.work))
        child = self.start(["sleep", "300"])
        alive.note_pid(child.pid)
        unreadable = run_record.Record()
        unreadable.create()
        with open(os.path.join(unreadable.folder, run_record.RECORD), "w") as f:
            f.write("{not json")
        run_record.clean_up_killed_runs()
        self.assertFalse(self.gone(child))
        self.assertTrue(os.path.isdir(alive.data["run_dir"]))
        self.assertTrue(os.path.isfile(os.path.join(alive.folder, run_record.RECORD)))
        self.assertTrue(os.path.isdir(unreadable.folder))
        with open(os.path.join(alive.folder, run_record.RECORD)) as f:
            self.assertEqual(json.load(f)["supervisor"][0], os.getpid())

    def test_the_removal_takes_out_only_the_default_naming_the_removed_entry(self):
        program = "/bin/true"
        # A second install saved what the first left as "before": what is put
        # back must not name the entry that goes.
        first, second = os.path.join(self.work, "first"), os.path.join(self.work, "second")
        self.handler("--saved", first, program)
        self.handler("--saved", second, program)
        self.handler("--remove", "--saved", second)
        with open(self.mimeapps) as f:
            self.assertNotIn("tessaroval-qvc.desktop", f.read())
        # A file changed meanwhile keeps the change and its mode; only the
        # handler's line goes.
        third = os.path.join(self.work, "third")
        self.handler("--saved", third, program)
        with open(self.mimeapps, "a") as f:
            f.write("text/html=viewer.desktop\n")
        os.chmod(self.mimeapps, 0o640)
        self.handler("--remove", "--saved", third)
        with open(self.mimeapps) as f:
            text = f.read()
        self.assertNotIn("tessaroval-qvc.desktop", text)
        self.assertIn("text/html=viewer.desktop\n", text)
        self.assertEqual(0o640, os.stat(self.mimeapps).st_mode & 0o777)


class KeptLogsTest(unittest.TestCase):
    def test_the_kept_logs_of_a_run_still_going_are_never_pruned(self):
        base = tempfile.mkdtemp(prefix="ktlogs.")
        self.addCleanup(shutil.rmtree, base, ignore_errors=True)
        os.environ["TESSAROVAL_RUN_LOGS"] = base
        self.addCleanup(os.environ.pop, "TESSAROVAL_RUN_LOGS")
        old = []
        for n in range(12):
            folder = os.path.join(base, "run-20260101-0000%02d.x%d" % (n, n))
            os.mkdir(folder)
            old.append(folder)
        # The oldest runs: one still going (its lock held by a process of
        # its own), one that ended without unmarking its folder.
        holder = subprocess.Popen([sys.executable, "-c", "import fcntl, os, sys, time\n"
                                   "fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)\n"
                                   "fcntl.flock(fd, fcntl.LOCK_EX)\nprint('held', flush=True)\ntime.sleep(300)",
                                   os.path.join(old[0], ".running")], stdout=subprocess.PIPE)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(b"held\n", holder.stdout.readline())
        open(os.path.join(old[1], ".running"), "w").close()
        for n, folder in enumerate(old):
            os.utime(folder, (1000 + n, 1000 + n))
        logs, held = run_supervisor.make_run_logs(os.path.join(base, "unused"))
        os.close(held)
        left = sorted(os.listdir(base))
        self.assertIn(os.path.basename(old[0]), left, "the folder of a run still going was removed")
        self.assertNotIn(os.path.basename(old[1]), left)
        self.assertNotIn(os.path.basename(old[2]), left)
        self.assertIn(os.path.basename(logs), left)
        self.assertEqual(11, len(left))


if __name__ == "__main__":
    unittest.main()
