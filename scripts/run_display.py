"""The private X server `tessaroval.sh run` shows its client on when there
is no display, and the screenshot of that screen."""
import os
import secrets
import select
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
        xvfb = rigproc.start(["Xvfb", "-displayfd", str(number_fd), "-auth", auth, "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp"], stdout=log_fd, stderr=log_fd, pass_fds=(number_fd,))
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


class Screenshot:
    """Saves a screenshot of the private display once the client's window
    has painted. The picture is private (0600), as the client's files: it is
    taken into a new temporary file beside its place (noted, so that the
    run's stop removes one left half-made), which then replaces whatever is
    there."""

    def __init__(self):
        self.partial = ""

    def take(self, paint_fd, target, client_pid):
        saved = False
        if wait_for_paint(paint_fd, client_pid):
            folder = os.path.dirname(target) or "."
            try:
                fd, self.partial = tempfile.mkstemp(prefix="." + os.path.basename(target) + ".", dir=folder)
                os.close(fd)
            except OSError:
                self.partial = ""
            # The screen may lag the paint a moment: a blank picture is taken again.
            for _ in range(10):
                if not self.partial:
                    break
                shot = rigproc.run(["import", "-window", "root", "png:" + self.partial], 60, "import",
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if shot.returncode != 0:
                    break
                check = rigproc.run(["convert", "png:" + self.partial, "-format", "%[fx:standard_deviation>0]",
                                     "info:"], 60, "convert", capture=True, stderr=subprocess.DEVNULL)
                if check.output.strip() == "1":
                    os.replace(self.partial, target)
                    self.partial = ""
                    saved = True
                    break
                rigproc.pause(0.2)
            self.remove_partial()
        if saved:
            say("Screenshot of the client's window: %s" % target)
        else:
            say("No screenshot of the client's window (it did not paint within 60 s).", err=True)

    def remove_partial(self):
        if self.partial:
            try:
                os.unlink(self.partial)
            except OSError:
                pass
            self.partial = ""
