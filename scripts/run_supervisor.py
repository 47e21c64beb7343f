"""`tessaroval.sh run` once the simulator and the client are built: starts the
local service (the rig and the simulator) and the client, watches them, and
stops everything it started, however the run ends.

Every child starts in a session (and process group) of its own, so that
Ctrl-C or a hangup of the terminal reaches this program alone, which ends
each group as a whole: TERM, a bounded wait, KILL. A signal only notes
itself (see rigproc); the step under way then stops what it started and the
stop runs once, to its end, whatever else comes. No wait is without a bound.

The client tells of a clean exit itself: it writes "closed <pid>" into the
file TESSAROVAL_EXIT_NOTE names when its main window closes, so that the run
knows it for any copy it follows, its own child or not.

A run killed outright (SIGKILL) stops nothing itself: each child it starts
has a parent-death signal, so that the kernel ends it with the run, and the
run keeps a record of what it started and changed (run_record), from which
the next run of the same user ends what is left, puts back the dial-link
handler state and removes the folders.

Environment: KQVSIM_BIN and TESSAROVAL_BIN (the programs; set by
tessaroval.sh), TESSAROVAL_HEADLESS, DISPLAY, TESSAROVAL_SCREENSHOT,
TESSAROVAL_RUN_LOGS, TESSAROVAL_FRESH, XDG_DATA_HOME, TMPDIR.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "rig"))

# The signals are caught first of all: from here on one only notes itself.
import rigproc  # noqa: E402

rigproc.catch_signals()

import fcntl  # noqa: E402
import re  # noqa: E402
import shlex  # noqa: E402
import shutil  # noqa: E402
import signal  # noqa: E402
import subprocess  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

import rig  # noqa: E402
import run_client_files as files  # noqa: E402
import run_display  # noqa: E402
import run_record  # noqa: E402
from rigproc import Failed, Stopped, say  # noqa: E402
from run_client_copies import ClientCopies  # noqa: E402

OUTPUT_LIMIT = 4 << 20
SIGNAL_NAMES = {signal.SIGINT: "Ctrl-C (SIGINT)", signal.SIGTERM: "SIGTERM", signal.SIGHUP: "SIGHUP"}


def python():
    return "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else "python3"


def headless():
    return os.environ.get("TESSAROVAL_HEADLESS", "") not in ("", "0")


def hold_running(logs):
    """Marks a kept logs folder as its run's while the run goes on: the file
    .running there, locked by the run (the lock goes with the run, however it
    ends). Returns the descriptor that holds the lock."""
    fd = os.open(os.path.join(logs, files.RUNNING), os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return fd


def still_running(logs):
    """Whether the run of a kept logs folder still goes on (it holds the lock
    of its .running file); a folder whose state cannot be told is taken for
    running."""
    try:
        fd = os.open(os.path.join(logs, files.RUNNING), os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except FileNotFoundError:
        return False
    except OSError:
        return True
    try:
        fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
        return False
    except OSError:
        return True
    finally:
        os.close(fd)


def make_run_logs(run_dir):
    """A folder of its own below TESSAROVAL_RUN_LOGS (default
    build/run-logs) for this run's client logs, kept after the run; only the
    ten newest runs' are kept, and never that of a run still going. Returns
    the folder and the descriptor that marks it as this run's."""
    base = os.environ.get("TESSAROVAL_RUN_LOGS") or os.path.join(ROOT, "build", "run-logs")
    try:
        os.makedirs(base, exist_ok=True)
        logs = tempfile.mkdtemp(prefix=time.strftime("run-%Y%m%d-%H%M%S."), dir=base)
    except OSError:
        say("The client's logs cannot be kept in %s (set TESSAROVAL_RUN_LOGS to a folder of yours); "
            "they stay in the run's folder and go with it." % base, err=True)
        logs = os.path.join(run_dir, "logs")
        os.mkdir(logs, 0o700)
    held = hold_running(logs)
    os.mkdir(os.path.join(logs, "log"), 0o700)
    if logs != os.path.join(run_dir, "logs"):
        pattern = re.compile(r"run-\d{8}-\d{6}\.")
        runs = []
        for name in os.listdir(base):
            path = os.path.join(base, name)
            if pattern.match(name) and os.path.isdir(path) and not os.path.islink(path):
                runs.append((os.stat(path).st_mtime, path))
        for _, path in sorted(runs, reverse=True)[10:]:
            if not still_running(path):
                shutil.rmtree(path, ignore_errors=True)
    return logs, held


class Run:
    def __init__(self):
        self.status = 1
        self.run_dir = ""
        self.run_logs = ""
        self.step_what = ""
        self.env = {}
        self.sim_state = {}
        self.client_root = ""
        self.client_ca = ""
        self.kept = ""
        self.program = os.path.realpath(os.environ["TESSAROVAL_BIN"])
        self.copies = None
        self.child = None  # the client the run started
        self.client_pid = None  # the copy the run follows now
        self.writer = None  # the writer of the client's output
        self.output_fd = None  # the run's end of the output FIFO
        self.xvfb = None
        self.screenshot = run_display.Screenshot()
        self.url_handler = False
        self.exit_note = ""
        self.record = run_record.Record()
        self.logs_held = None  # the lock that marks the kept logs folder as this run's
        self.sim = None  # the simulator's script, its parent while it runs
        self.sim_ready = False

    # --- the start ----------------------------------------------------------

    def start(self):
        # Every child ends with the run, however it ends, and is recorded
        # once the record is made.
        rigproc.tie_children(self.record)
        # What an earlier run killed outright left goes first: its handler
        # state is put back before this run saves the user's files as they
        # were before it.
        run_record.clean_up_killed_runs()
        try:
            self.record.create(kept=files.kept_data_place())
        except OSError as e:
            say("The run cannot keep its record in %s (%s): were it killed outright, the next run could not "
                "clean up after it." % (run_record.records_place(), e.strerror or e), err=True)
        # The folder is made while a signal only notes itself: it is named
        # before anything can stop the run.
        self.run_dir = tempfile.mkdtemp(prefix="tessaroval-run.", dir=rig.tmpdir())
        self.record.set(run_dir=self.run_dir)
        self.run_logs, self.logs_held = make_run_logs(self.run_dir)
        self.record.set(run_logs=self.run_logs)
        env_file = os.path.join(self.run_dir, "rig.env")
        rig.start(env_file, on_folder=lambda folder: self.record.set(rig_dir=folder))
        # The service simulator plays the conference service for the demo
        # account. The update site's signing key and the public key the
        # client trusts stay in the run's folder, this user's: the simulator
        # gets only signatures.
        state = os.path.join(self.run_dir, "kqvsim.state")
        self.start_simulator(env_file, state)
        self.env = rigproc.read_env(env_file)
        self.client_ca = os.path.join(self.run_dir, "ca.pem")
        files.copy_rig_ca(self.env["RIG_CA_FILE"], self.client_ca)
        self.client_root = os.path.join(self.run_dir, "client")
        self.copies = ClientCopies(self.program, self.client_root)
        self.record.set(client_root=self.client_root, program=self.program)
        files.write_client_install(self.client_root, os.path.dirname(self.program), os.path.basename(self.program),
                                   self.env["RIG_DOMAIN"], int(self.env["RIG_TLS_PORT"]),
                                   self.sim_state.get("KQVSIM_SITE", "") + "/qvupdate.exe",
                                   self.sim_state.get("KQVSIM_SITE_KEY", ""))
        self.kept = files.kept_data_place()
        if not files.restore_client_data(self.client_root, self.kept):
            files.write_demo_contacts(self.client_root)
        self.exit_note = os.path.join(self.run_dir, "client-exit")
        client_env = {"TESSAROVAL_ROOT": self.client_root, "TESSAROVAL_CA_FILE": self.client_ca,
                      "TESSAROVAL_EXIT_NOTE": self.exit_note}
        if headless():
            client_env["TESSAROVAL_HEADLESS"] = os.environ["TESSAROVAL_HEADLESS"]
        # Dial links ("qvc://<number>", as in mails) start this client: it
        # hands the number to the one running. The user's files it changes
        # are saved first, in the run's record (the user's own folder), so
        # that they are put back even after a run killed outright.
        self.url_handler = True
        self.record.set(handler=True)
        handler = rigproc.run(["bash", os.path.join(HERE, "install-url-handler.sh"), "--saved",
                               self.handler_saved(), self.program]
                              + ["%s=%s" % kv for kv in client_env.items()], 120, "the link handler's install")
        if handler.returncode != 0:
            raise Failed("the link handler could not be installed")
        # Where the client shows: the user's display, a private one, or none.
        screenshot = ""
        paint_fd = None
        if headless():
            shows = "nowhere (TESSAROVAL_HEADLESS is set: its windows are headless)"
        elif os.environ.get("DISPLAY"):
            shows = "on your display %s" % os.environ["DISPLAY"]
        else:
            say("There is no display (DISPLAY is not set): the client shows on a private X server.")
            self.xvfb, display = run_display.start_xvfb(self.run_dir)
            screenshot = os.environ.get("TESSAROVAL_SCREENSHOT") or os.path.join(ROOT, "build",
                                                                                 "tessaroval-screen.png")
            os.makedirs(os.path.dirname(screenshot) or ".", exist_ok=True)
            try:
                os.unlink(screenshot)
            except FileNotFoundError:
                pass
            fifo = os.path.join(self.run_dir, "painted")
            os.mkfifo(fifo, 0o600)
            paint_fd = os.open(fifo, os.O_RDWR | os.O_CLOEXEC)
            shows = "on the private display %s (Xvfb pid %d, its cookie in %s); screenshot: %s" % (
                display, self.xvfb.pid, os.environ["XAUTHORITY"], screenshot)
        output = self.start_client(client_env, paint_fd)
        self.write_client_env(client_env, output)
        self.banner(env_file, shows)
        if paint_fd is not None:
            self.screenshot.take(paint_fd, screenshot, self.client_pid, self.display_report(), self.run_dir)
            os.close(paint_fd)

    def display_report(self):
        return os.path.join(self.run_dir, "display-state")

    def handler_saved(self):
        if self.record.folder:
            return self.record.handler_saved()
        return os.path.join(self.run_dir, "url-handler")

    def start_simulator(self, env_file, state):
        """Starts the simulator through its script, which stays its parent
        (the simulator ends when the script does, and the script with the
        run), and waits until it has logged in: 300 s at most."""
        self.sim = rigproc.start(["bash", os.path.join(ROOT, "tools/kqvsim/sim.sh"), "run", env_file,
                                  os.path.join(ROOT, "tools/kqvsim/demo.conf"), state])
        end = time.monotonic() + 300
        while True:
            self.sim_state = rigproc.read_env(state)
            if self.sim_state.get("KQVSIM_READY") == "1":
                break
            if not rigproc.running(self.sim.pid):
                raise Failed("the simulator did not start")
            if time.monotonic() >= end:
                raise Failed("the simulator's start did not end within 300 s")
            rigproc.pause(0.05)
        self.sim_ready = True
        if self.sim_state.get("KQVSIM_PID", "").isdigit():
            self.record.note_pid(int(self.sim_state["KQVSIM_PID"]))

    def start_client(self, client_env, paint_fd):
        """The client works in the logs folder, where the network library
        writes its log (log/), and its output (with the library's trace)
        goes through a FIFO to a writer that keeps its newest 4 MiB in
        client-output.log and the 4 MiB before them in client-output.log.1,
        not to this terminal. The run holds the FIFO open until the client
        has gone, so that the writer does not end between a client and the
        copy it starts. Returns the FIFO's path."""
        log = os.path.join(self.run_logs, "client-output.log")
        os.close(os.open(log, os.O_WRONLY | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600))
        fifo = os.path.join(self.run_dir, "client-output")
        os.mkfifo(fifo, 0o600)
        # Opened for reading and writing, which does not wait for a reader.
        self.output_fd = os.open(fifo, os.O_RDWR | os.O_CLOEXEC)
        reader = os.open(fifo, os.O_RDONLY | os.O_CLOEXEC)
        try:
            # The writer ends by itself once every copy of the client and the
            # run have closed the FIFO, having written all they wrote: no
            # parent-death signal cuts the client's last lines.
            self.writer = rigproc.start([python(), os.path.join(HERE, "bounded_output.py"), log, str(OUTPUT_LIMIT)],
                                        parent_death=None, stdin=reader, stdout=subprocess.DEVNULL)
        finally:
            os.close(reader)
        env = dict(os.environ)
        env.update(client_env)
        pass_fds = ()
        if paint_fd is not None:
            # The first paint, then the display's report of what it shows,
            # tell when the screenshot shows the window loaded.
            env["TESSAROVAL_FIRST_PAINT_FD"] = str(paint_fd)
            env["TESSAROVAL_DISPLAY_STATE"] = self.display_report()
            pass_fds = (paint_fd,)
        out = os.open(fifo, os.O_WRONLY | os.O_CLOEXEC)
        try:
            self.child = rigproc.start([self.program], cwd=self.run_logs, env=env, stdout=out, stderr=out,
                                       pass_fds=pass_fds)
        finally:
            os.close(out)
        self.client_pid = self.child.pid
        return fifo

    def write_client_env(self, client_env, output):
        """What a companion or host started by hand needs to reach this
        client, and what a copy of the client started by hand needs to work
        as this one does: its program, the kept logs folder to work in, and
        where to leave its exit note."""
        q = shlex.quote
        lines = ["export " + " ".join("%s=%s" % (k, q(v)) for k, v in client_env.items()
                                      if k != "TESSAROVAL_HEADLESS"),
                 "export TESSAROVAL_BIN=%s TESSAROVAL_KEPT_LOGS=%s TESSAROVAL_CLIENT_OUTPUT=%s"
                 % (q(self.program), q(self.run_logs), q(output))]
        if headless():
            lines.append("export TESSAROVAL_HEADLESS=%s" % q(os.environ["TESSAROVAL_HEADLESS"]))
        else:
            lines.append("export DISPLAY=%s" % q(os.environ.get("DISPLAY", "")))
            if os.environ.get("XAUTHORITY"):
                lines.append("export XAUTHORITY=%s" % q(os.environ["XAUTHORITY"]))
        files.private_file(os.path.join(self.run_dir, "client.env"), "\n".join(lines) + "\n")

    def banner(self, env_file, shows):
        e, s = self.env, self.sim_state
        demo_user, _, demo_pass = e.get("RIG_ACCOUNT_DEMO", "").partition(":")
        say("""
The local service is running (Ctrl-C stops it):
  Jabber server   {host} port {tls} (TLS, test CA {ca}), port {plain} (plain)
  Jabber domain   {domain}
  Trust its CA    export TESSAROVAL_CA_FILE={client_ca}   (a copy of the test CA, for the client's network library)
  Log in with     user id {user} (box "User ID / Email Address"), passcode {passcode} (box "Conference ID + PIN")
  Test numbers    see tools/kqvsim/demo.conf (answer, ring out, busy, fail)
  Simulator log   {sim_log}
  Update site     {site}/qvupdate.exe (signatures: {site_key})
  SOCKS5 proxy    {host} port {socks} (user {socks_user})
  HTTP proxy      {host} port {http} (user {http_user})
  Proxy passwords RIG_SOCKS_PASS and RIG_HTTP_PROXY_PASS in {env}
  Client          {program} (pid {pid}), its files in {root}
  Client log      {root}/appdata/Tessaroval/KQV.LOG (and ERROR.LOG beside it)
  Kept logs       {logs}: the client's output and the network library's log now;
                  its data folder (KQV.LOG, ERROR.LOG, TBSHOOT.LOG) is copied there when the run stops
  Its settings    . {run_dir}/client.env   (in another terminal: the companions and hosts then reach it)
  Dial links      xdg-open qvc://<number> dials through it (handler: tessaroval-qvc.desktop)
  Its windows     {shows}""".format(
            host=e["RIG_HOST"], tls=e["RIG_TLS_PORT"], ca=e["RIG_CA_FILE"], plain=e["RIG_PLAIN_PORT"],
            domain=e["RIG_DOMAIN"], client_ca=self.client_ca, user=demo_user, passcode=demo_pass,
            sim_log=s.get("KQVSIM_LOG", ""), site=s.get("KQVSIM_SITE", ""), site_key=s.get("KQVSIM_SITE_KEY", ""),
            socks=e["RIG_SOCKS_PORT"], socks_user=e["RIG_SOCKS_USER"], http=e["RIG_HTTP_PROXY_PORT"],
            http_user=e["RIG_HTTP_PROXY_USER"], env=env_file, program=self.program, pid=self.client_pid,
            root=self.client_root, logs=self.run_logs, run_dir=self.run_dir, shows=shows))

    # --- the watch ----------------------------------------------------------

    def watched(self):
        e = self.env
        rig_dir = e.get("RIG_DIR", "")
        pid = lambda key, source=e: int(source[key]) if source.get(key, "").isdigit() else None  # noqa: E731
        return [
            ("ejabberd", pid("RIG_EJABBERD_PID"), [rig_dir + "/log/erl.out", rig_dir + "/log/ejabberd.log"]),
            ("microsocks", pid("RIG_SOCKS_PID"), [rig_dir + "/log/microsocks.log"]),
            ("tinyproxy", pid("RIG_HTTP_PROXY_PID"), [rig_dir + "/log/tinyproxy.log"]),
            ("the simulator", pid("KQVSIM_PID", self.sim_state), [self.sim_state.get("KQVSIM_LOG", "")]),
            ("the client", self.client_pid, None),
            ("the X server", self.xvfb.pid if self.xvfb else None, []),
            ("the writer of the client's output", self.writer.pid if self.writer else None, []),
        ]

    def ended(self):
        """Names the first of the run's processes that has ended and shows
        the end of its log; False while all run. A client that ended while a
        copy of it runs in its folder (it restarted itself, or a copy was
        started by hand) is followed to that copy."""
        for name, pid, logs in self.watched():
            if pid is None or rigproc.running(pid):
                continue
            if name == "the client":
                copies = [p for p in self.copies.pids() if p != pid]
                if copies:
                    say("The client (pid %d) ended; a new copy of it runs as pid %d: the run follows it."
                        % (pid, copies[0]))
                    self.client_pid = copies[0]
                    continue
                self.client_ended(pid)
                return True
            say("%s (pid %d) ended; the local service stops." % (name, pid), err=True)
            rigproc.show_logs(*[log for log in logs if log])
            return True
        return False

    def exit_noted(self, pid):
        try:
            with open(self.exit_note) as f:
                return f.read(64).strip() == "closed %d" % pid
        except OSError:
            return False

    def client_ended(self, pid):
        """Says how the client <pid> ended; shows the end of its output
        unless it was closed. The copy says itself that it was closed (its
        exit note); only the run's own child has a status to tell besides."""
        if self.exit_noted(pid):
            say("The client (pid %d) was closed; the run stops." % pid)
            self.status = 0
            return
        # The writer ends once the client's output has all been written.
        self.output_written()
        code = self.child.returncode if self.child and pid == self.child.pid else None
        if code is None:
            say("The client (pid %d) ended; the local service stops." % pid, err=True)
        elif code < 0:
            try:
                how = signal.Signals(-code).name[3:]
            except ValueError:
                how = str(-code)
            say("The client (pid %d) ended on signal %s; the local service stops." % (pid, how), err=True)
        else:
            say("The client (pid %d) ended with status %d; the local service stops." % (pid, code), err=True)
        rigproc.show_logs(os.path.join(self.run_logs, "client-output.log"))

    def watch(self):
        while not self.ended():
            rigproc.pause(1)

    # --- the stop -----------------------------------------------------------

    def output_written(self):
        """Waits until the writer has written all the client's output (every
        copy of the client has closed the FIFO, and the run's end is
        closed): 5 s at most."""
        if self.output_fd is not None:
            os.close(self.output_fd)
            self.output_fd = None
        if self.writer:
            end = time.monotonic() + 5
            while rigproc.running(self.writer.pid) and time.monotonic() < end:
                time.sleep(0.05)

    def stop_client(self):
        """Ends the client and every copy of it in its folder: TERM, then
        KILL to what is left after 10 s. The client's own session goes as a
        whole (a copy it started is in it)."""
        copies = self.copies.pids() if self.copies else []
        sessions = [self.child.pid] if self.child else []
        targets = set(copies)
        for sid in sessions:
            targets.update(rigproc.session_members(sid))
        rigproc.signal_pids(targets, signal.SIGTERM)

        def alive():
            left = [p for p in targets if rigproc.running(p)]
            for sid in sessions:
                left += rigproc.session_members(sid)
            return left

        end = time.monotonic() + 10
        while alive() and time.monotonic() < end:
            time.sleep(0.05)
        rigproc.signal_pids(set(alive()), signal.SIGKILL)
        # A copy that started meanwhile (a restart under way) goes too.
        if self.copies:
            rigproc.signal_pids(self.copies.pids(), signal.SIGKILL)
        if self.child:
            try:
                self.child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass

    def stop(self, signum):
        rigproc.stopping()
        if signum is not None:
            say("\n%s: the run stops." % SIGNAL_NAMES[signum])
        say("\nStopping the local service...")
        self.stop_client()
        self.output_written()
        if self.writer:
            rigproc.end_child(self.writer, 5)
        # The client's X server goes after the client.
        if self.xvfb:
            rigproc.end_child(self.xvfb, 10)
        self.screenshot.remove_partial()
        # The qvc: link handler pointed at this run's client goes with it,
        # and the user's files it changed are as they were.
        if self.url_handler:
            self.bounded(["bash", os.path.join(HERE, "install-url-handler.sh"), "--remove", "--saved",
                          self.handler_saved()], "the link handler's removal")
        # A simulator's start cut short is ended by its script, which stops
        # what it started; a simulator that runs is stopped by pid.
        if self.sim and not self.sim_ready:
            rigproc.end_child(self.sim, 15, signal.SIGINT)
        if self.run_dir:
            env_file = os.path.join(self.run_dir, "rig.env")
            self.bounded(["bash", os.path.join(ROOT, "tools/kqvsim/sim.sh"), "stop", env_file,
                          os.path.join(ROOT, "tools/kqvsim/demo.conf"), os.path.join(self.run_dir, "kqvsim.state")],
                         "the simulator's stop")
        if self.sim:
            rigproc.end_child(self.sim, 5)
        if self.run_dir:
            rig.stop(os.path.join(self.run_dir, "rig.env"))
        files.keep_client_data(self.client_root, self.kept)
        files.keep_client_logs(self.client_root, self.run_logs, self.run_dir)
        if self.logs_held is not None:
            try:
                os.unlink(os.path.join(self.run_logs, files.RUNNING))
            except OSError:
                pass
            os.close(self.logs_held)
            self.logs_held = None
        if self.run_dir:
            shutil.rmtree(self.run_dir, ignore_errors=True)
        # Everything is stopped and put back: nothing is left to record.
        self.record.remove()

    @staticmethod
    def bounded(argv, what):
        try:
            rigproc.run(argv, 60, what)
        except (Failed, OSError) as e:
            say("%s: %s" % (what, e), err=True)


def main():
    # A terminal that has gone takes no output: writes to it fail quietly (say).
    run = Run()
    signum = None
    try:
        run.start()
        run.watch()
    except Stopped as e:
        signum = e.signum
        run.status = 128 + signum
    except files.Refused as e:
        say(str(e), err=True)
    except Failed as e:
        if str(e):
            say("The local service did not start: %s." % str(e).rstrip("."), err=True)
    except Exception as e:  # noqa: BLE001 - anything unforeseen still stops what was started
        say("The run failed: %r" % e, err=True)
    run.stop(signum)
    try:
        sys.stdout.flush()
    except (OSError, ValueError):
        pass
    os._exit(run.status)


if __name__ == "__main__":
    main()
