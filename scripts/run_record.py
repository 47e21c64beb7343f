"""The run's record of what it started and changed, kept while it runs in
the user's own folder (<data>/tessaroval-run/runs/run.XXXXXX, 0700), so that
a run killed outright (SIGKILL: the out-of-memory killer, a terminal emulator
that crashed), which stops nothing itself, is cleaned up by the next run of
the same user: that run ends what is left, puts back the dial-link handler
state the killed run saved (in the record's folder), keeps the killed run's
client data and logs as its stop would have, and removes its folders.

The record names the run's supervisor and every child it started by pid with
the process's start time (and the boot), so that a pid used again by another
process is never taken for the run's. What the run's processes started in
turn is found as the run's stop finds it: the client's copies by their
TESSAROVAL_ROOT, the servers' helpers by the folders they work in.
"""
import errno
import fcntl
import json
import os
import shutil
import signal
import tempfile

import rigproc
import run_client_files as files
from rigproc import say
from run_client_copies import ClientCopies

RECORD = "record.json"
HANDLER = "url-handler"
LOCK = ".lock"
# The environment the dial-link handler's install used, for its removal.
HANDLER_ENV = ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME")
HERE = os.path.dirname(os.path.abspath(__file__))


def records_place():
    """<data>/tessaroval-run/runs, beside the client's kept data."""
    return os.path.join(os.path.dirname(files.kept_data_place()), "runs")


def start_time(pid):
    """A process's start (clock ticks after the boot); None when gone."""
    fields = rigproc.stat_fields(pid)
    try:
        return int(fields[19]) if fields else None
    except (IndexError, ValueError):
        return None


def boot_id():
    try:
        with open("/proc/sys/kernel/random/boot_id") as f:
            return f.read().strip()
    except OSError:
        return ""


def same_process(pid, start, boot):
    """Whether <pid> is still the process the record saw start."""
    return boot == boot_id() and start is not None and start_time(pid) == start and rigproc.running(pid)


def private_folder(path):
    """Makes <path> (and what is missing above it) 0700; refuses a link or a
    folder of another user in its place."""
    os.makedirs(path, mode=0o700, exist_ok=True)
    st = os.lstat(path)
    if not os.path.isdir(path) or os.path.islink(path) or st.st_uid != os.geteuid():
        raise OSError(errno.EPERM, "not a folder of this user's own", path)
    if st.st_mode & 0o077:
        os.chmod(path, 0o700)


class Lock:
    """The records' folder locked against another run's look at it (a run
    making its record, or cleaning up a killed one's)."""

    def __init__(self, place, seconds=60):
        self.fd = os.open(os.path.join(place, LOCK), os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
        try:
            waited = 0.0
            while True:
                try:
                    fcntl.flock(self.fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                    return
                except BlockingIOError:
                    if waited >= seconds:
                        raise OSError(errno.EWOULDBLOCK, "another run holds the records' lock")
                    rigproc.pause(0.1)
                    waited += 0.1
        except BaseException:
            os.close(self.fd)
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        os.close(self.fd)


class Record:
    """This run's record; every change is written at once (a new file, then
    renamed over the old), so that a kill at any moment leaves it whole."""

    def __init__(self):
        self.folder = ""
        self.data = {}

    def create(self, **values):
        place = records_place()
        private_folder(place)
        with Lock(place):
            self.folder = tempfile.mkdtemp(prefix="run.", dir=place)
            self.data = {"supervisor": [os.getpid(), start_time(os.getpid())], "boot": boot_id(),
                         "processes": {}, "handler_env": {k: os.environ.get(k) for k in HANDLER_ENV}}
            self.data.update(values)
            self.write()

    def handler_saved(self):
        """Where the dial-link handler's install keeps the state it changes."""
        return os.path.join(self.folder, HANDLER)

    def set(self, **values):
        if self.folder:
            self.data.update(values)
            self.write()

    def note_pid(self, pid):
        start = start_time(pid)
        if self.folder and start is not None:
            self.data["processes"][str(pid)] = start
            self.write()

    # The watcher of rigproc's children.
    def started(self, child):
        self.note_pid(child.pid)

    def ended(self, child):
        if self.folder and self.data["processes"].pop(str(child.pid), None) is not None:
            self.write()

    def write(self):
        tmp = os.path.join(self.folder, "." + RECORD + ".new")
        fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
        with os.fdopen(fd, "w") as f:
            json.dump(self.data, f)
        os.replace(tmp, os.path.join(self.folder, RECORD))

    def remove(self):
        """The run has stopped everything and put everything back."""
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = ""


# --- the next run's look at what killed runs left --------------------------


def ours(path, prefix):
    """A folder a run made: its name begins with <prefix>, and it is a
    folder, not a link. Only such folders are removed from a record."""
    return bool(path) and os.path.basename(path).startswith(prefix) and os.path.isdir(path) \
        and not os.path.islink(path)


def left_processes(data):
    """The processes of a killed run that still run: those it recorded (its
    start time the same, with what runs in their sessions), the copies of
    its client, and whatever works in its folders."""
    boot = data.get("boot", "")
    found = set()
    for pid, start in data.get("processes", {}).items():
        pid = int(pid)
        if not same_process(pid, start, boot):
            continue
        found.add(pid)
        if rigproc.session_of(pid) == pid:
            found.update(p for p in rigproc.session_members(pid) if (start_time(p) or 0) >= start)
    if boot == boot_id():
        program, root = data.get("program", ""), data.get("client_root", "")
        if program and root:
            found.update(ClientCopies(program, root).pids())
        for folder, prefix in ((data.get("run_dir", ""), "tessaroval-run."), (data.get("rig_dir", ""), "ktrig.")):
            if ours(folder, prefix):
                found.update(rigproc.procs_below(folder))
    found.discard(os.getpid())
    return sorted(found)


def end_processes(pids):
    """TERM, then KILL to what is left after 10 s."""
    if not pids:
        return
    rigproc.signal_pids(pids, signal.SIGTERM)
    end = 10.0
    while end > 0 and any(rigproc.running(p) for p in pids):
        rigproc.pause(0.1)
        end -= 0.1
    rigproc.signal_pids([p for p in pids if rigproc.running(p)], signal.SIGKILL)


def put_back_handler(folder, data):
    """The dial-link handler the killed run installed goes, and the user's
    files it changed are put back as that run saved them."""
    saved = os.path.join(folder, HANDLER)
    if not data.get("handler") or not os.path.isdir(saved):
        return False
    env = {k: v for k, v in os.environ.items() if k not in HANDLER_ENV}
    env.update({k: v for k, v in data.get("handler_env", {}).items() if v is not None})
    try:
        done = rigproc.run(["bash", os.path.join(HERE, "install-url-handler.sh"), "--remove", "--saved", saved], 60,
                           "the earlier run's link handler's removal", env=env)
        return done.returncode == 0
    except (rigproc.Failed, OSError) as e:
        say("The earlier run's link handler could not be taken out: %s" % e, err=True)
        return False


def clean_up(folder, data):
    pid = data.get("supervisor", [0])[0]
    say("An earlier run (pid %d) ended without stopping what it started: this run cleans up after it." % pid)
    left = left_processes(data)
    end_processes(left)
    handler = put_back_handler(folder, data)
    run_dir, root = data.get("run_dir", ""), data.get("client_root", "")
    if ours(run_dir, "tessaroval-run.") and root.startswith(run_dir + "/"):
        files.keep_client_data(root, data.get("kept") or files.kept_data_place())
        files.keep_client_logs(root, data.get("run_logs", ""), run_dir)
    logs = data.get("run_logs", "")
    if logs:
        try:
            os.unlink(os.path.join(logs, files.RUNNING))
        except OSError:
            pass
    for path, prefix in ((data.get("rig_dir", ""), "ktrig."), (run_dir, "tessaroval-run.")):
        if ours(path, prefix):
            shutil.rmtree(path, ignore_errors=True)
    shutil.rmtree(folder, ignore_errors=True)
    what = ["%d of its processes ended" % len(left)] if left else []
    if handler:
        what.append("the dial-link handler it installed taken out and the files it changed put back")
    what.append("its folders removed")
    say("The earlier run (pid %d): %s." % (pid, ", ".join(what)))


def clean_up_killed_runs():
    """Cleans up after every earlier run of this user's that ended without
    stopping (its supervisor gone, its record left); a run still going is
    left alone."""
    place = records_place()
    if not os.path.isdir(place) or os.path.islink(place):
        return
    try:
        lock = Lock(place)
    except OSError as e:
        say("The records of earlier runs in %s cannot be looked at: %s" % (place, e), err=True)
        return
    with lock:
        for name in sorted(os.listdir(place)):
            folder = os.path.join(place, name)
            if not name.startswith("run.") or os.path.islink(folder) or not os.path.isdir(folder):
                continue
            try:
                with open(os.path.join(folder, RECORD)) as f:
                    data = json.load(f)
                pid, start = data["supervisor"]
            except FileNotFoundError:
                # Killed before its first record: it started nothing.
                shutil.rmtree(folder, ignore_errors=True)
                continue
            except (OSError, ValueError, KeyError, TypeError):
                say("The record %s cannot be read: it is left as it is." % folder, err=True)
                continue
            if same_process(pid, start, data.get("boot", "")):
                continue
            clean_up(folder, data)
