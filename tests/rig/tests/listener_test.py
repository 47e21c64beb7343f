"""The rig's listener check (rigproc.wait_listener) accepts only the expected
process on a port, names the listener and the port's holder, shows the
expected process's log, and tells a port taken from another failure; the
rig's processes run in sessions of their own, each stopped as a whole.

  listener_test.py <repository root>
"""
import io
import os
import socket
import sys
import tempfile
import unittest
from contextlib import redirect_stderr

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "rig"))
import rigproc  # noqa: E402

LISTEN = ('import socket,sys,time; s=socket.socket(); s.bind(("127.0.0.1",int(sys.argv[1]))); s.listen(); '
          'print("listening"); sys.stdout.flush(); time.sleep(60)')


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Listener(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ktlistener.")
        self.home = os.path.join(self.work, "home")
        os.mkdir(self.home)
        rigproc.rig_own(self.work)
        self.started = []
        # As root the rig's user passes through the folder to its home.
        os.chmod(self.work, 0o711)

    def tearDown(self):
        rigproc.stop_sessions([child.pid for child in self.started])
        for child in self.started:
            child.wait(timeout=5)
        import shutil
        shutil.rmtree(self.work, ignore_errors=True)

    def spawn(self, log, *argv):
        child = rigproc.spawn(self.home, os.path.join(self.home, log), list(argv))
        self.started.append(child)
        return child.pid

    def expect_failure(self, name, port, pid, seconds, logs):
        said = io.StringIO()
        with redirect_stderr(said), self.assertRaises(rigproc.Failed) as failed:
            rigproc.wait_listener(name, port, pid, seconds, [os.path.join(self.home, log) for log in logs])
        return failed.exception, said.getvalue()

    def test_only_the_expected_process_is_accepted(self):
        port = free_port()
        good = self.spawn("good.log", "python3", "-c", LISTEN, str(port))
        rigproc.wait_listener("the good one", port, good, 10, [])
        # Another process holds the port: named after a few looks, with the
        # expected process's log; a port taken (the start tries other ports).
        late = self.spawn("late.log", "sh", "-c", 'echo "cannot bind: address in use"; sleep 60')
        failure, said = self.expect_failure("the late one", port, late, 60, ["late.log"])
        self.assertIn("the late one did not start: port %d is held by python3 (pid %d)" % (port, good), said)
        self.assertIn("cannot bind: address in use", said)
        self.assertIsInstance(failure, rigproc.PortTaken)

    def test_a_process_that_ends_first_is_named_and_only_an_address_in_use_is_a_port_taken(self):
        cases = [("the short one", "bad config line 3", 'echo "bad config line 3"; exit 3', False),
                 ("the beaten one", "eaddrinuse", 'echo "{failed_to_start_child,eaddrinuse}"; exit 1', True)]
        for name, text, script, taken in cases:
            with self.subTest(name=name):
                port = free_port()
                log = name.replace(" ", "-") + ".log"
                pid = self.spawn(log, "sh", "-c", script)
                failure, said = self.expect_failure(name, port, pid, 10, [log])
                self.assertIn("%s did not start: it ended before listening on port %d" % (name, port), said)
                self.assertIn(text, said)
                self.assertEqual(taken, isinstance(failure, rigproc.PortTaken))

    def test_a_session_is_stopped_as_a_whole(self):
        pid = self.spawn("tree.log", "sh", "-c", "sleep 60 & sleep 60 & wait")
        rigproc.pause(0.3)
        self.assertGreaterEqual(len(rigproc.session_members(pid)), 2)
        rigproc.stop_sessions([pid])
        self.assertEqual([], rigproc.session_members(pid))


if __name__ == "__main__":
    unittest.main()
