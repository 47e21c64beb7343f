"""The demo client's files for `tessaroval.sh run`: its installation values,
the demo's moderator and contacts, the copy of the rig's CA it trusts, and
its own data kept between runs."""
import errno
import os
import shutil
import stat
import tempfile
import time

from rigproc import say

CA_LIMIT = 4 << 20
# In a kept logs folder while its run goes on, locked by the run.
RUNNING = ".running"


class Refused(Exception):
    """The rig's CA is not copied; the text says why."""


def copy_rig_ca(src, dst):
    """The client trusts a copy of the rig's CA in the run's folder, the
    run's user's own (0600): the original is in the rig's folder, which
    belongs to the rig's user when the run is root, so a rig server taken
    over could change what the client trusts. It is read once, from one
    descriptor opened without following a link and without blocking (a FIFO
    put in its place cannot hold the run), and only a regular file of at
    most 4 MiB is copied, checked on that descriptor: what is checked is
    what is read, whatever is swapped in at the path meanwhile. The copy is
    a new file."""

    def refuse(why):
        raise Refused("The rig's CA %s %s: the client gets no copy of it." % (src, why))

    try:
        fd = os.open(src, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
    except OSError as e:
        refuse("is a symbolic link" if e.errno == errno.ELOOP else "cannot be opened (%s)" % e.strerror)
    try:
        st = os.fstat(fd)
        if not stat.S_ISREG(st.st_mode):
            refuse("is not a regular file")
        if st.st_size > CA_LIMIT:
            refuse("is larger than 4 MiB")
        data = b""
        while len(data) <= CA_LIMIT:
            chunk = os.read(fd, CA_LIMIT + 1 - len(data))
            if not chunk:
                break
            data += chunk
        if len(data) > CA_LIMIT:
            refuse("is larger than 4 MiB")
    finally:
        os.close(fd)
    out = os.open(dst, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(out, view):]
    finally:
        os.close(out)


def private_file(path, text, newline="\n"):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
    with os.fdopen(fd, "w", newline=newline) as f:
        f.write(text)


def quote(value):
    return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')


def write_client_install(root, install, program, host, port, updates="", update_key=""):
    """Gives the client a folder of its own with what its installation would
    write: the machine-wide values naming its program and install folder,
    the company's name, copyright and web address (the About box), and the
    service's host (the name on the rig's certificate) and TLS port. Files
    are private to the user (0600), as the client writes its own."""
    os.makedirs(os.path.join(root, "machine"), mode=0o700, exist_ok=True)
    lines = [
        "TESSAROVAL REGISTRY 1",
        "[SOFTWARE\\Tessaroval\\Tessaroval]",
        '"InstallPath" = sz:' + quote(install),
        '"AppExecName" = sz:' + quote(program),
        '"AppName" = sz:"Tessaroval"',
        '"AppCompanyName" = sz:"Tessaroval Demo Company"',
        '"AppCopyright" = sz:"Copyright (C) %s Tessaroval Demo Company"' % time.strftime("%Y"),
        '"AppCompanyURL" = sz:"https://www.example.com"',
        '"SvrIp" = sz:' + quote(host),
        '"DirectPort" = dword:%08x' % port,
        # Through a SOCKS proxy the client asks for the service's SOCKS port:
        # the local service has one port for both.
        '"SocksPort" = dword:%08x' % port,
    ]
    # The updater's address and the key its signature must verify against.
    if updates:
        lines.append('"AppUpdatesURL" = sz:' + quote(updates))
    if update_key:
        lines.append('"UpdateKeyFile" = sz:' + quote(update_key))
    lines.append("END")
    private_file(os.path.join(root, "machine", "machine.reg"), "\n".join(lines) + "\n")


DEMO_CONTACTS = [("Ann Answers", "2125550101"), ("Rick Rings Out", "2125550103"), ("Bea Busy", "2125550104"),
                 ("Fay Fails", "2125550105")]


def write_demo_contacts(root):
    """Gives the demo client a moderator set up with the simulator's
    moderator number and a contact list of the simulator's demo numbers (one
    that answers, one that rings out, one busy, one that fails), so that a
    conference can be held at once. Files 0600, as the client's."""
    data = os.path.join(root, "appdata", "Tessaroval")
    os.makedirs(data, mode=0o700, exist_ok=True)
    private_file(os.path.join(data, "modinfo.cfg"), "".join(line + "\n" for line in [
        "NAME=Demo Moderator", "COMPANY=Demo", "WORK1=2125550100", "WORK1EXT=", "WORK2=", "WORK2EXT=", "MOBILE=",
        "HOME=", "OTHER=", "OTHEREXT=", "DEF=1"]))
    items = []
    for number, (name, phone) in enumerate(DEMO_CONTACTS, 1):
        items += ["ID=%d" % number, "CAT=DialPad", "NAME=" + name, "WORK1=" + phone, "WORK1EXT=", "WORK2=",
                  "WORK2EXT=", "MOBILE=", "HOME=", "OTHER=", "OTHEREXT=", "DEF=1"]
    private_file(os.path.join(data, "grpitems.dat"), "".join(line + "\r\n" for line in items), newline="")


def kept_data_place():
    """Where the client's own data (its settings hive and key in user/, its
    data folder with the contact list and the moderator in appdata/) is kept
    between runs."""
    data = os.environ.get("XDG_DATA_HOME", "")
    if not data.startswith("/"):
        data = os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(data, "tessaroval-run", "client")


def copy_private(src, dst):
    """Copies a folder as cp -R does (links as links), private to the user."""
    old = os.umask(0o077)
    try:
        shutil.copytree(src, dst, symlinks=True, dirs_exist_ok=True)
    finally:
        os.umask(old)


def fresh_wanted():
    return os.environ.get("TESSAROVAL_FRESH", "") not in ("", "0")


def restore_client_data(root, kept):
    """Puts the kept data into the client's folder; False when the client
    is to start afresh (nothing kept, TESSAROVAL_FRESH set, or the kept data
    unreadable)."""
    if fresh_wanted():
        say("TESSAROVAL_FRESH is set: the client starts afresh; this run's data replaces %s when it stops." % kept)
        return False
    if not os.path.isdir(kept) or os.path.islink(kept):
        return False
    try:
        os.makedirs(root, mode=0o700, exist_ok=True)
        for part in ("user", "appdata"):
            copy_private(os.path.join(kept, part), os.path.join(root, part))
    except (OSError, shutil.Error):
        say("The client's data kept in %s could not be read: it starts afresh." % kept, err=True)
        for part in ("user", "appdata"):
            shutil.rmtree(os.path.join(root, part), ignore_errors=True)
        return False
    say("The client starts with its settings and lists kept in %s." % kept)
    return True


def keep_client_data(root, kept):
    """Keeps the client's data for the next run: copied into a new folder
    beside the kept one, which then takes its place whole."""
    if not root or not os.path.isdir(os.path.join(root, "appdata")):
        return
    base = os.path.dirname(kept)
    new = ""
    try:
        os.makedirs(base, mode=0o700, exist_ok=True)
        new = tempfile.mkdtemp(prefix=".client.", dir=base)
        copy_private(os.path.join(root, "appdata"), os.path.join(new, "appdata"))
        os.makedirs(os.path.join(new, "user"), mode=0o700, exist_ok=True)
        if os.path.isdir(os.path.join(root, "user")):
            copy_private(os.path.join(root, "user"), os.path.join(new, "user"))
        old = os.path.join(base, ".client.old")
        shutil.rmtree(old, ignore_errors=True)
        if os.path.lexists(kept):
            os.rename(kept, old)
        os.rename(new, kept)
        new = ""
        shutil.rmtree(old, ignore_errors=True)
        say("The client's settings and lists are kept in %s for the next run." % kept)
    except (OSError, shutil.Error):
        say("The client's settings and lists could not be kept in %s." % base, err=True)
        if new:
            shutil.rmtree(new, ignore_errors=True)


def keep_client_logs(root, run_logs, run_dir):
    """Copies what the client wrote into the kept logs folder: its data
    folder (KQV.LOG, ERROR.LOG, the problem report's TBSHOOT.LOG, its lists)
    and the desktop folder the problem report copies TBSHOOT.LOG to."""
    if not run_logs or not os.path.isdir(run_logs):
        return
    # Logs that could not be kept outside the run's folder go with it.
    if run_logs == os.path.join(run_dir, "logs"):
        return
    for src, dst in (("appdata/Tessaroval", "data"), ("desktop", "desktop")):
        if not root or not os.path.isdir(os.path.join(root, src)):
            continue
        try:
            shutil.copytree(os.path.join(root, src), os.path.join(run_logs, dst), symlinks=True, dirs_exist_ok=True)
        except (OSError, shutil.Error):
            say("Some of the client's files could not be copied to %s." % run_logs, err=True)
    # A run that ended before its client started has nothing to keep.
    try:
        os.rmdir(os.path.join(run_logs, "log"))
        os.rmdir(run_logs)
        return
    except OSError:
        pass
    say("The client's logs are kept in %s" % run_logs)
