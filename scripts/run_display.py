"""The private X server `tessaroval.sh run` shows its client on when there
is no display, and the screenshot of that screen."""
import os
import secrets
import select
import signal
import subprocess
import tempfile
import time

import rigproc
from rigproc import Failed, say


def start_xvfb(run_dir):
    """Starts a private X server (Xvfb) on a free display, in a session of
    its own; only those holding its cookie (in the run's folder, 0700) reach
    it. Returns (child, display); sets DISPLAY and XAUTHORITY."""
    auth = os.path.join(run_dir, "xauthority")
    os.environ["XAUTHORITY"] = auth
    cookie = secrets.token_hex(16)
    line = "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n" % cookie
    try:
        rigproc.run(["xauth", "-q", "-f", auth, "nmerge", "-"], 20, "xauth", input=line.encode(),
                    stderr=subprocess.DEVNULL)
    except (Failed, OSError):
        pass
    if not os.path.isfile(auth) or os.path.getsize(auth) == 0:
        raise Failed("The private X server's cookie could not be written (%s)." % auth)
    number_file = os.path.join(run_dir, "xvfb.display")
    log = os.path.join(run_dir, "xvfb.log")
    number_fd = os.open(number_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC, 0o600)
    log_fd = os.open(log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC, 0o600)
    try:
        # Ended by TERM when the run ends, however it ends: it then removes
        # its lock file and socket.
        xvfb = rigproc.start(["Xvfb", "-displayfd", str(number_fd), "-auth", auth, "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp"], parent_death=signal.SIGTERM, stdout=log_fd, stderr=log_fd,
                             pass_fds=(number_fd,))
    finally:
        os.close(number_fd)
        os.close(log_fd)
    end = time.monotonic() + 30
    number = ""
    while time.monotonic() < end and rigproc.running(xvfb.pid):
        try:
            with open(number_file) as f:
                number = f.readline().strip()
        except OSError:
            number = ""
        if number:
            break
        rigproc.pause(0.1)
    if not number:
        say("The private X server did not start within 30 s:", err=True)
        rigproc.show_logs(log)
        raise Failed("no private X server")
    os.environ["DISPLAY"] = ":" + number
    return xvfb, ":" + number


def wait_for_paint(paint_fd, client_pid, seconds=60):
    """Whether the client wrote "painted" to its first-paint pipe within
    <seconds>; gives up early when the client ends."""
    end = time.monotonic() + seconds
    text = b""
    while time.monotonic() < end:
        rigproc.check()
        ready, _, _ = select.select([paint_fd], [], [], 0.1)
        if ready:
            chunk = os.read(paint_fd, 256)
            text += chunk
            if b"\n" in text:
                return text.split(b"\n")[0].strip() == b"painted"
        elif not rigproc.running(client_pid):
            return False
    return False


def loaded(report):
    """Whether the display's state report (TESSAROVAL_DISPLAY_STATE) shows
    the client loaded: its LOADING panel gone from the screen and every
    window it shows (the main window, the Log In dialog that follows the
    load) painted."""
    windows = []
    for line in report.splitlines():
        word, _, rest = line.partition(" ")
        if word == "window":
            fields = rest.split()
            windows.append({"kind": fields[1] if len(fields) > 1 else "", "shown": fields[2:3] == ["1"]})
        elif windows and word == "text":
            windows[-1]["text"] = rest
        elif windows and word == "flags":
            windows[-1]["visible"] = rest.split()[:1] == ["1"]
    frames = [w for w in windows if w["kind"] == "frame" and w.get("visible")]
    if not frames or not all(w["shown"] for w in frames):
        return False
    return not any(w.get("text") == "LOADING..." and (w["shown"] or w.get("visible")) for w in windows)


def wait_until_loaded(report_path, client_pid, seconds=60):
    """Whether the client has loaded (see loaded()) within <seconds>; gives
    up early when the client ends."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        rigproc.check()
        try:
            with open(report_path, errors="replace") as f:
                if loaded(f.read(4 << 20)):
                    return True
        except OSError:
            pass
        if not rigproc.running(client_pid):
            return False
        rigproc.pause(0.1)
    return False


def picture_differs(first, second, env):
    """How many pixels of two pictures differ (by more than 2 % of the
    scale); None when they cannot be compared."""
    compared = rigproc.run(["compare", "-metric", "AE", "-fuzz", "2%", "png:" + first, "png:" + second, "null:"], 60,
                           "compare", capture=True, stderr=subprocess.STDOUT, env=env)
    text = compared.output.strip()
    return int(text) if text.isdigit() else None


class Screenshot:
    """Saves a screenshot of the private display once the client's window
    has painted, loaded its list (its first paint shows "LOADING..." where
    the list goes) and settled: the display draws the list's rows and sets
    the Log In dialog's fonts a moment after the load, so pictures are taken
    until two in a row are the same but for a caret. The picture is private
    (0600), as the client's files: the pictures are taken into new temporary
    files beside its place (noted, so that the run's stop removes those
    left), the last of which then replaces whatever is there."""

    TRIES = 20
    CARET = 100  # pixels two pictures of a settled screen may differ by

    def __init__(self):
        self.partials = []

    def take(self, paint_fd, target, client_pid, report_path, work_dir):
        latest = ""
        settled = still_loading = False
        if wait_for_paint(paint_fd, client_pid):
            still_loading = not wait_until_loaded(report_path, client_pid)
            folder = os.path.dirname(target) or "."
            try:
                for _ in range(2):
                    fd, path = tempfile.mkstemp(prefix="." + os.path.basename(target) + ".", dir=folder)
                    os.close(fd)
                    self.partials.append(path)
            except OSError:
                pass
            # Their temporary files go into the run's folder, which goes with
            # the run, whenever a signal stops them.
            env = dict(os.environ, TMPDIR=work_dir)
            previous = ""  # the picture before, when it was not blank
            for n in range(self.TRIES if len(self.partials) == 2 else 0):
                shot = self.partials[n % 2]
                taken = rigproc.run(["import", "-window", "root", "png:" + shot], 60, "import",
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
                if taken.returncode != 0:
                    break
                # The screen may lag the paint a moment: a blank picture is taken again.
                check = rigproc.run(["convert", "png:" + shot, "-format", "%[fx:standard_deviation>0]", "info:"],
                                    60, "convert", capture=True, stderr=subprocess.DEVNULL, env=env)
                if check.output.strip() != "1":
                    previous = ""
                else:
                    latest = shot
                    differ = picture_differs(previous, shot, env) if previous else None
                    if differ is not None and differ < self.CARET:
                        settled = True
                        break
                    previous = shot
                rigproc.pause(0.5)
            if latest:
                os.replace(latest, target)
                self.partials.remove(latest)
            self.remove_partial()
        if latest and still_loading:
            say("Screenshot of the client's window, still loading its list after 60 s: %s" % target)
        elif latest and not settled:
            say("Screenshot of the client's window, still changing after %d pictures: %s" % (self.TRIES, target))
        elif latest:
            say("Screenshot of the client's window: %s" % target)
        else:
            say("No screenshot of the client's window (it did not paint within 60 s).", err=True)

    def remove_partial(self):
        for path in self.partials:
            try:
                os.unlink(path)
            except OSError:
                pass
        self.partials = []
