"""Processes of the rig and of the run: signals, bounded waits, process
groups and sessions, and who the rig's servers run as.

Every wait here has a bound. A signal (SIGINT, SIGTERM, SIGHUP) only notes
itself; the waits look at the note and raise Stopped, so that whoever holds
what was started stops it, in order. Every child starts in a session (and so
a process group) of its own, which is ended as a whole.

A program whose children must not outlive it, however it ends (the run's
supervisor: SIGKILL leaves it no cleanup), calls tie_children(): from then on
each child gets a parent-death signal, and each start and end is told to a
watcher that keeps a record of them.
"""
import ctypes
import os
import pwd
import re
import select
import signal
import socket
import subprocess
import sys
import time

RIG_SYSTEM_USER = "tessaroval-rig"
CATCHES = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Stopped(Exception):
    """A signal asks the program to stop."""

    def __init__(self, signum):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


class Failed(Exception):
    """A step failed; the text says why."""


_taken = []  # the signals taken, the first first
_stopping = False  # set once the stop runs: waits then no longer raise


def _note(signum, _frame):
    _taken.append(signum)


def catch_signals():
    for signum in CATCHES:
        signal.signal(signum, _note)


def first_signal():
    return _taken[0] if _taken else None


def stopping():
    """From here on the waits run to their bounds whatever comes."""
    global _stopping
    _stopping = True


def check():
    if _taken and not _stopping:
        raise Stopped(_taken[0])


def pause(seconds):
    """Waits <seconds>, or less when a signal asks to stop."""
    end = time.monotonic() + seconds
    while True:
        check()
        left = end - time.monotonic()
        if left <= 0:
            return
        time.sleep(min(left, 0.05))


def say(text, err=False):
    """Writes a line; a terminal that has gone takes nothing, silently."""
    stream = sys.stderr if err else sys.stdout
    try:
        stream.write(text + "\n")
        stream.flush()
    except (OSError, ValueError):
        pass


# --- processes ------------------------------------------------------------

# Children of this process, by pid, so that one that ended is reaped.
_children = {}

PR_SET_PDEATHSIG = 1
_libc = None
_tied = False
_watcher = None  # told of each child's start and end: started(child), ended(child)


def tie_children(watcher=None):
    """From here on every child started gets a parent-death signal (SIGKILL,
    or the one start() is given): the kernel ends it when this process ends,
    even by SIGKILL. The signal is set in the child after any change of its
    user (a change of credentials clears it), and a child whose parent has
    already gone ends at once. <watcher>, when given, is told of each child's
    start and end."""
    global _libc, _tied, _watcher
    _libc = ctypes.CDLL(None, use_errno=True)
    _tied = True
    _watcher = watcher


def _child_setup(parent_death):
    """The child's preparation between fork and exec: a session of its own,
    then (after Popen's change of user) the parent-death signal."""
    parent = os.getpid()

    def setup():
        os.setsid()
        if parent_death:
            if _libc.prctl(PR_SET_PDEATHSIG, int(parent_death), 0, 0, 0) != 0:
                os._exit(127)
            # The parent ended before the signal was set: nothing sends it now.
            if os.getppid() != parent:
                os.kill(os.getpid(), parent_death)
                os._exit(127)

    return setup


def stat_fields(pid):
    """A process's fields after its name in /proc/<pid>/stat; None when gone."""
    try:
        with open("/proc/%d/stat" % int(pid), "rb") as f:
            line = f.read().decode("ascii", "replace")
    except (OSError, ValueError):
        return None
    return line[line.rfind(")") + 2:].split()


def running(pid):
    """Alive and not a zombie waiting to be reaped."""
    if not pid:
        return False
    child = _children.get(int(pid))
    if child is not None:
        return child.poll() is None
    fields = stat_fields(pid)
    return fields is not None and fields[0] != "Z"


def session_of(pid):
    fields = stat_fields(pid)
    return int(fields[3]) if fields else None


def all_pids():
    for name in os.listdir("/proc"):
        if name.isdigit():
            yield int(name)


def session_members(sid):
    """Every live process of the session <sid>."""
    members = []
    for pid in all_pids():
        fields = stat_fields(pid)
        if fields and fields[0] != "Z" and int(fields[3]) == sid:
            members.append(pid)
    return members


def signal_pids(pids, signum):
    for pid in pids:
        try:
            os.kill(pid, signum)
        except OSError:
            pass


def reap():
    for child in list(_children.values()):
        child.poll()


def _wait_gone(alive, seconds):
    """Waits up to <seconds> until alive() is empty; what is left."""
    end = time.monotonic() + seconds
    while True:
        reap()
        left = alive()
        if not left or time.monotonic() >= end:
            return left
        time.sleep(0.05)


def stop_sessions(pids, grace=10.0, first=signal.SIGTERM):
    """<first> (TERM) to every process of each session (a pid started here is
    its session's id), KILL to what is left after <grace> seconds; returns
    once all are gone, or 5 s after the KILL."""
    sids = [int(p) for p in pids if p]

    def alive():
        return [p for sid in sids for p in ([sid] if running(sid) else []) + session_members(sid)]

    left = alive()
    if not left:
        return
    signal_pids(set(left), first)
    left = _wait_gone(alive, grace)
    if left:
        signal_pids(set(left), signal.SIGKILL)
        _wait_gone(alive, 5)


def kill_sessions(pids):
    """KILL to every process of each session at once."""
    stop_sessions(pids, grace=0)


def procs_below(folder):
    """Every live process working in a folder below <folder>."""
    prefix = folder.rstrip("/") + "/"
    found = []
    for pid in all_pids():
        try:
            cwd = os.readlink("/proc/%d/cwd" % pid)
        except OSError:
            continue
        if (cwd + "/").startswith(prefix) and running(pid):
            found.append(pid)
    return found


def stop_procs_below(folder):
    """Stops whatever still works below <folder>: TERM, KILL after 10 s."""
    left = procs_below(folder)
    if not left:
        return
    signal_pids(left, signal.SIGTERM)
    left = _wait_gone(lambda: procs_below(folder), 10)
    if left:
        signal_pids(left, signal.SIGKILL)
        _wait_gone(lambda: procs_below(folder), 5)


def start(argv, parent_death=signal.SIGKILL, **kwargs):
    """Starts a child in a session of its own; noted, so that it is reaped.
    Once tie_children() was called it gets <parent_death> (None: none) when
    this process ends.

    The session is made by preexec_fn, which has the child forked rather
    than vforked: a vforked child sets every signal to its default before it
    leaves this program's process group, so that the terminal's Ctrl-C or
    hang-up coming in between ended it. A forked child keeps this program's
    handler (which only notes the signal) until it has left the group and
    runs its program. Popen changes the child's user (user=) before
    preexec_fn runs, so the parent-death signal is set after it. This
    program starts no thread, so forking is safe."""
    kwargs.setdefault("stdin", subprocess.DEVNULL)
    child = subprocess.Popen(argv, preexec_fn=_child_setup(parent_death if _tied else None), **kwargs)
    _children[child.pid] = child
    if _watcher:
        _watcher.started(child)
    return child


def forget_child(child):
    """A child that has ended and been reaped is no longer watched."""
    if _children.get(child.pid) is child and child.returncode is not None:
        del _children[child.pid]
        if _watcher:
            _watcher.ended(child)


def end_child(child, grace=10.0, first=signal.SIGTERM):
    """Ends a child's whole session: <first> (TERM), KILL after <grace> s;
    reaped."""
    stop_sessions([child.pid], grace, first)
    try:
        child.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    forget_child(child)


def run(argv, seconds, what=None, **kwargs):
    """Runs a command in a session of its own until it ends, <seconds> at
    most; a signal or the bound ends its session as a whole, INT first, as
    Ctrl-C would (a shell script's traps then clean up, and a shell whose
    command ends on SIGTERM prints "Terminated", which SIGINT spares the
    terminal). Returns the finished child (its status in returncode); with
    capture=True its output is in child.output."""
    capture = kwargs.pop("capture", False)
    if capture:
        kwargs["stdout"] = subprocess.PIPE
    data = kwargs.pop("input", None)
    if data is not None:
        kwargs["stdin"] = subprocess.PIPE
    child = start(argv, **kwargs)
    output = []
    try:
        if data is not None:
            try:
                child.stdin.write(data)
                child.stdin.close()
            except OSError:
                pass
        end = time.monotonic() + seconds
        while child.poll() is None:
            check()
            if time.monotonic() >= end:
                raise Failed("%s did not end within %d s" % (what or argv[0], seconds))
            if capture:
                ready, _, _ = select.select([child.stdout], [], [], 0.05)
                if ready:
                    chunk = os.read(child.stdout.fileno(), 65536)
                    if chunk:
                        output.append(chunk)
            else:
                time.sleep(0.02)
        if capture:
            while True:
                chunk = os.read(child.stdout.fileno(), 65536)
                if not chunk:
                    break
                output.append(chunk)
    except BaseException:
        end_child(child, 5, signal.SIGINT)
        raise
    finally:
        if capture and child.stdout:
            child.stdout.close()
    forget_child(child)
    child.output = b"".join(output).decode(errors="replace")
    return child


# --- the rig's user -------------------------------------------------------

_ids = None


def rig_ids():
    """(uid, gid) the rig's processes run as: this user's, or as root
    tessaroval-rig's (nobody's when that user is missing)."""
    global _ids
    if _ids is None:
        if os.geteuid() != 0:
            _ids = (os.geteuid(), os.getegid())
        else:
            try:
                entry = pwd.getpwnam(RIG_SYSTEM_USER)
            except KeyError:
                entry = pwd.getpwnam("nobody")
            _ids = (entry.pw_uid, entry.pw_gid)
    return _ids


def rig_user_name():
    try:
        return pwd.getpwuid(rig_ids()[0]).pw_name
    except KeyError:
        return str(rig_ids()[0])


def as_rig(home, extra_env=None):
    """Keyword arguments that run a child as the rig's user, with a clean
    environment, <home> as its HOME and working folder, and umask 077."""
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8"}
    env.update(extra_env or {})
    # What the servers write is theirs alone (0600 files, 0700 folders).
    kwargs = {"cwd": home, "env": env, "umask": 0o077}
    if os.geteuid() == 0:
        uid, gid = rig_ids()
        kwargs.update(user=uid, group=gid, extra_groups=[])
    return kwargs


def rig_own(folder):
    """Hands a folder only root has used so far to the rig's user."""
    if os.geteuid() != 0:
        return
    uid, gid = rig_ids()
    for top, dirs, files in os.walk(folder):
        os.chown(top, uid, gid, follow_symlinks=False)
        for name in dirs + files:
            os.chown(os.path.join(top, name), uid, gid, follow_symlinks=False)


def spawn(home, log, argv, extra_env=None):
    """Starts a program as the rig's user in a session of its own, its output
    appended to <log>, which that user opens; the child."""
    # The extra variables are the program's alone (set by env, after the
    # shell that opens the log): LD_PRELOAD is meant for it, not for sh.
    prefix = ["env"] + ["%s=%s" % kv for kv in (extra_env or {}).items()] if extra_env else []
    return start(["sh", "-c", 'exec >>"$0" 2>&1; exec "$@"', log] + prefix + list(argv),
                 stdout=subprocess.DEVNULL, **as_rig(home))


# --- logs and listeners ---------------------------------------------------


def show_logs(*logs):
    """The last 20 lines of each log that exists, on standard error."""
    for log in logs:
        try:
            if os.path.getsize(log) == 0:
                continue
            with open(log, "rb") as f:
                lines = f.read().decode(errors="replace").splitlines()[-20:]
        except OSError:
            continue
        say("--- last lines of %s" % log, err=True)
        for line in lines:
            say(line, err=True)


def port_open(port):
    s = socket.socket()
    s.settimeout(1)
    try:
        s.connect(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        s.close()


def port_holders(port):
    """The pids listening on 127.0.0.1:<port>, as ss names them."""
    try:
        child = run(["ss", "-Hltnp", "sport = :%d" % port], 10, capture=True, stderr=subprocess.DEVNULL)
    except Failed:
        return []
    pids = {int(p) for p in re.findall(r"pid=(\d+)", child.output)}
    return sorted(pids)


class PortTaken(Failed):
    """Another program took a port before its server bound it."""


def wait_listener(name, port, pid, seconds, logs):
    """Waits until the session <pid> started listens on <port>. Fails when
    another process holds it (seen five times in a row), when the process
    ends, or after <seconds>; says which listener and shows the logs."""
    end = time.monotonic() + seconds
    foreign = 0
    while True:
        check()
        why = None
        if port_open(port):
            holders = port_holders(port)
            if holders:
                if any(session_of(p) == pid for p in holders):
                    return
                foreign += 1
                if foreign >= 5 or not running(pid):
                    names = []
                    for p in holders:
                        try:
                            with open("/proc/%d/comm" % p) as f:
                                names.append("%s (pid %d)" % (f.read().strip(), p))
                        except OSError:
                            pass
                    why = "port %d is held by %s" % (port, ", ".join(names) or "a process of another user")
            else:
                foreign = 0
        else:
            foreign = 0
        if why is None:
            if not running(pid):
                why = "it ended before listening on port %d" % port
            elif time.monotonic() >= end:
                why = "it did not listen on port %d within %d s" % (port, seconds)
            else:
                time.sleep(0.1)
                continue
        say("rig: %s did not start: %s" % (name, why), err=True)
        show_logs(*logs)
        taken = "is held by" in why
        for log in logs:
            try:
                with open(log, "rb") as f:
                    text = f.read().decode(errors="replace").lower()
            except OSError:
                continue
            if "eaddrinuse" in text or "address in use" in text or "address already in use" in text:
                taken = True
        raise (PortTaken if taken else Failed)("%s did not start" % name)


def read_env(path):
    """KEY=VALUE lines of a file into a dict (a missing file gives none)."""
    values = {}
    try:
        with open(path) as f:
            for line in f:
                key, sep, value = line.rstrip("\n").partition("=")
                if sep:
                    values[key] = value
    except OSError:
        pass
    return values
