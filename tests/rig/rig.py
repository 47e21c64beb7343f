"""The test rig: real peers on loopback for one test run.

  rig.py start <env-file>                 start ejabberd, microsocks and tinyproxy
  rig.py stop <env-file>                  stop them by pid and remove their folder
  rig.py register <env-file> <user>       add an account (its password on standard input)
  rig.py register-all <env-file>          add accounts ("user password" lines on standard
                                          input), making anew those that exist
  rig.py unregister <env-file> <user>     remove an account from the running server
  rig.py stop-server <env-file>           stop only ejabberd (the rest keeps running)
  rig.py start-server <env-file>          start ejabberd again: same ports, spool and accounts

Everything lives in one temporary folder (certificates, config, spool, logs),
mode 0700, owned by the user the rig's servers run as (see rigproc.py); the
Erlang cookie is only in its .erlang.cookie (mode 0400), never on a command
line. <env-file> describes the running rig as KEY=VALUE lines for the tests
(mode 0600; it holds the proxies' and accounts' passwords). Every peer
listens on 127.0.0.1 only, on ports chosen for this run.

The run (scripts/run_supervisor.py) starts and stops the rig through this
module, in its own process: a signal during the start stops what the start
has started, and the run's stop then stops the rest.
"""
import glob
import os
import random
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rigproc  # noqa: E402
from rig_accounts import REGISTER_SERVICE_ERL, REGISTER_SOCKET, register_lines  # noqa: E402
from rig_files import ejabberd_config, make_certs, tinyproxy_config, write_file  # noqa: E402
from rigproc import Failed, PortTaken, say  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))



def die(text):
    raise Failed("rig: " + text)


def free_ports(count):
    """Free loopback TCP ports below the kernel's range for outgoing
    connections, so that a connection made meanwhile does not take one
    before its server binds it."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low = int(f.read().split()[0])
    candidates = list(range(10000, low)) if low > 11000 else list(range(low // 2, low))
    random.shuffle(candidates)
    ports = []
    for port in candidates:
        s = socket.socket()
        try:
            s.bind(("127.0.0.1", port))
            ports.append(port)
        except OSError:
            pass
        finally:
            s.close()
        if len(ports) == count:
            return ports
    die("no free loopback ports")


def erl_libs():
    found = sorted(glob.glob("/usr/lib/*/ejabberd-*") + glob.glob("/usr/lib/ejabberd-*"))
    if not found:
        die("ejabberd is not installed")
    return os.path.dirname(found[0])


def spawn_ejabberd(d, node, dist_port):
    """The schedulers get the largest stack Erlang allows (64 MB each,
    reserved, not used): with the default 1 MB, writing out a stanza nested
    about 4,000 deep overflowed it and ended the whole server, so that any
    account could stop the rig. With it, the listeners' 1 MiB stanza limit
    comes first. Idle schedulers sleep at once rather than spin a while
    first (+sbwt...): on a machine loaded by the whole suite the spinning
    took CPU time from the other tests. Once ejabberd has started, the node
    runs the register service."""
    try:
        os.unlink(os.path.join(d, "home", REGISTER_SOCKET))  # an earlier server's
    except FileNotFoundError:
        pass
    return rigproc.spawn(
        os.path.join(d, "home"), os.path.join(d, "log", "erl.out"),
        ["erl", "+sss", "8192", "+sssdcpu", "8192", "+sssdio", "8192", "+sbwt", "none", "+sbwtdcpu", "none",
         "+sbwtdio", "none", "-sname", node, "-noinput", "-erl_epmd_port", str(dist_port), "-start_epmd", "false",
         "-kernel", "inet_dist_use_interface", "{127,0,0,1}", "-mnesia", "dir", '"%s/spool"' % d, "-s", "ejabberd",
         "-ktrig_register_socket", REGISTER_SOCKET, "-eval", REGISTER_SERVICE_ERL],
        {"ERL_LIBS": erl_libs(), "EJABBERD_CONFIG_PATH": os.path.join(d, "ejabberd.yml"),
         "EJABBERD_LOG_PATH": os.path.join(d, "log", "ejabberd.log"),
         "ERL_CRASH_DUMP": os.path.join(d, "log", "erl_crash.dump")})


def wait_ejabberd(d, pid, tls_port, plain_port):
    """A server that fails to start ends, and is seen at once; the bound is
    only for one that hangs, and is wide, as the whole suite's load slows the
    server's start to minutes. Started means its listeners are open and its
    register service listens."""
    logs = [os.path.join(d, "log", "erl.out"), os.path.join(d, "log", "ejabberd.log")]
    rigproc.wait_listener("ejabberd's TLS listener", tls_port, pid, 180, logs)
    rigproc.wait_listener("ejabberd's plain listener", plain_port, pid, 10, logs)
    end = time.monotonic() + 120
    sock = os.path.join(d, "home", REGISTER_SOCKET)
    while not os.path.exists(sock):
        if not rigproc.running(pid) or time.monotonic() >= end:
            say("rig: ejabberd did not start its register service", err=True)
            rigproc.show_logs(*logs)
            raise Failed("ejabberd did not start its register service")
        rigproc.pause(0.05)


def append_env(env_path, key, value):
    with open(env_path, "a") as f:
        f.write("%s=%s\n" % (key, value))


def set_env(env_path, key, value):
    """Replaces one KEY=value line of the env file (written whole, then renamed)."""
    with open(env_path) as f:
        lines = [line for line in f if not line.startswith(key + "=")]
    lines.append("%s=%s\n" % (key, value))
    write_file(env_path + ".tmp", "".join(lines))
    os.replace(env_path + ".tmp", env_path)


def tmpdir():
    return os.environ.get("TMPDIR") or "/tmp"


def start_once(env_path, on_folder=None):
    """Starts the rig. A start that fails or is stopped (a signal) stops
    whatever part of the rig it started and removes its folder and env file.
    <on_folder>, when given, is told the rig's folder as soon as it is made."""
    if os.path.isfile(env_path):
        stop(env_path)
    os.makedirs(os.path.dirname(os.path.abspath(env_path)), mode=0o700, exist_ok=True)
    # A signal only notes itself: between making the folder and naming it
    # nothing can stop this program.
    d = tempfile.mkdtemp(prefix="ktrig.", dir=tmpdir())
    try:
        if on_folder:
            on_folder(d)
        start_in(env_path, d)
    except BaseException:
        stop(env_path)
        shutil.rmtree(d, ignore_errors=True)
        raise


def start_in(env_path, d):
    old_umask = os.umask(0o077)
    try:
        for sub in ("spool", "log", "home"):
            os.mkdir(os.path.join(d, sub))
        tls_port, plain_port, dist_port, socks_port, http_port = free_ports(5)
        node = "ktrig%d@localhost" % dist_port
        socks_user, socks_pass = "socksuser", secrets.token_hex(8)
        http_user, http_pass = "httpuser", secrets.token_hex(8)
        write_file(os.path.join(d, "home", ".erlang.cookie"), secrets.token_hex(16) + "\n", 0o400)
        make_certs(d)
        write_file(os.path.join(d, "socks.pass"), socks_pass + "\n")
        # The compiler's temporary files go into the rig's folder, which goes
        # with the rig: stopped mid-way by a signal, it can leave one behind.
        cc = rigproc.run(["cc", "-shared", "-fPIC", "-O1", "-o", os.path.join(d, "arg_from_file.so"),
                          os.path.join(HERE, "arg_from_file.c")], 120, "cc", env=dict(os.environ, TMPDIR=d))
        if cc.returncode != 0:
            die("cannot compile %s" % os.path.join(HERE, "arg_from_file.c"))
        write_file(os.path.join(d, "ejabberd.yml"), ejabberd_config(d, tls_port, plain_port))
        write_file(os.path.join(d, "tinyproxy.conf"),
                   tinyproxy_config(http_port, http_user, http_pass, tls_port, plain_port))
    finally:
        os.umask(old_umask)
    # Everything is written; from here on root only reads and removes in there.
    rigproc.rig_own(d)
    home = os.path.join(d, "home")
    try:
        reach = rigproc.run(["true"], 30, "a check", stderr=subprocess.DEVNULL, **rigproc.as_rig(home))
        reached = reach.returncode == 0
    except OSError:
        reached = False
    if not reached:
        die("the rig's servers cannot reach %s as user %s: every folder above it must be open to others "
            "(o+x); set TMPDIR to such a folder (e.g. /tmp)" % (d, rigproc.rig_user_name()))

    # Written first, so that stop can clean up whatever part of the start succeeded.
    write_file(env_path, "".join("%s=%s\n" % kv for kv in [
        ("RIG_DIR", d), ("RIG_HOST", "127.0.0.1"), ("RIG_DOMAIN", "localhost"),
        ("RIG_TLS_PORT", tls_port), ("RIG_PLAIN_PORT", plain_port), ("RIG_CA_FILE", d + "/ca.pem"),
        ("RIG_WRONG_CA_PEM", d + "/wrong-ca.pem"), ("RIG_WRONG_HOST_PEM", d + "/wrong-host.pem"),
        ("RIG_DIST_PORT", dist_port), ("RIG_NODE", node), ("RIG_SOCKS_PORT", socks_port),
        ("RIG_SOCKS_USER", socks_user), ("RIG_SOCKS_PASS", socks_pass), ("RIG_HTTP_PROXY_PORT", http_port),
        ("RIG_HTTP_PROXY_USER", http_user), ("RIG_HTTP_PROXY_PASS", http_pass)]))

    # Each pid is noted as soon as its server starts (a signal only notes
    # itself meanwhile), so that stop reaches it.
    ejabberd = spawn_ejabberd(d, node, dist_port)
    append_env(env_path, "RIG_EJABBERD_PID", ejabberd.pid)
    # microsocks takes its password only as an argument: arg_from_file.so
    # hands it the file's line instead, so that no command line ever shows it.
    socks = rigproc.spawn(home, os.path.join(d, "log", "microsocks.log"),
                          ["microsocks", "-i", "127.0.0.1", "-p", str(socks_port), "-u", socks_user,
                           "-P", "@@" + d + "/socks.pass"], {"LD_PRELOAD": d + "/arg_from_file.so"})
    append_env(env_path, "RIG_SOCKS_PID", socks.pid)
    http = rigproc.spawn(home, os.path.join(d, "log", "tinyproxy.log"),
                         ["tinyproxy", "-d", "-c", d + "/tinyproxy.conf"])
    append_env(env_path, "RIG_HTTP_PROXY_PID", http.pid)

    wait_ejabberd(d, ejabberd.pid, tls_port, plain_port)
    rigproc.wait_listener("microsocks", socks_port, socks.pid, 10, [d + "/log/microsocks.log"])
    rigproc.wait_listener("tinyproxy", http_port, http.pid, 10, [d + "/log/tinyproxy.log"])

    accounts = [(user, secrets.token_hex(8)) for user in ("alice", "bob", "kqvserver", "demo")]
    try:
        register_lines(env_path, "replace", ["%s %s" % a for a in accounts])
    except Failed as e:
        say(str(e), err=True)
        die("cannot register the accounts")
    for user, password in accounts:
        append_env(env_path, "RIG_ACCOUNT_%s" % user.upper(), "%s:%s" % (user, password))
    say("rig: ejabberd on 127.0.0.1:%d (TLS) and :%d (plain), SOCKS5 on :%d, HTTP proxy on :%d"
        % (tls_port, plain_port, socks_port, http_port))


def start(env_path, on_folder=None):
    """Starts the rig; a start that lost a port to another program is made
    again (it cleaned up after itself) on other ports, up to three times."""
    for attempt in (1, 2, 3):
        try:
            start_once(env_path, on_folder)
            return
        except PortTaken:
            if attempt == 3:
                raise
            say("rig: a port was taken while the rig started; starting again on other ports", err=True)


def stop(env_path):
    """Stops the rig an env file describes, by pid, then whatever still works
    in its folder (a simulator whose start was cut short), and removes the
    folder and the env file. Bounded: about 20 s at most."""
    if not os.path.isfile(env_path):
        return
    env = rigproc.read_env(env_path)
    pid = lambda key: int(env[key]) if env.get(key, "").isdigit() else None  # noqa: E731
    # The proxies end at once on TERM. The server's orderly stop takes
    # seconds and writes out a spool that goes with the rig's folder: it is killed.
    rigproc.stop_sessions([pid("RIG_HTTP_PROXY_PID"), pid("RIG_SOCKS_PID")])
    rigproc.kill_sessions([pid("RIG_EJABBERD_PID")])
    d = env.get("RIG_DIR", "")
    if d and os.path.dirname(d) == tmpdir().rstrip("/") and os.path.basename(d).startswith("ktrig."):
        rigproc.stop_procs_below(d)
        shutil.rmtree(d, ignore_errors=True)
    try:
        os.unlink(env_path)
    except FileNotFoundError:
        pass


def stop_server(env_path):
    rigproc.stop_sessions([int(v) for v in [rigproc.read_env(env_path).get("RIG_EJABBERD_PID", "")] if v.isdigit()])


def start_server(env_path):
    env = rigproc.read_env(env_path)
    old = env.get("RIG_EJABBERD_PID", "")
    if old.isdigit() and rigproc.session_members(int(old)):
        die("ejabberd still runs (pid %s)" % old)
    d = env["RIG_DIR"]
    server = spawn_ejabberd(d, env["RIG_NODE"], env["RIG_DIST_PORT"])
    set_env(env_path, "RIG_EJABBERD_PID", server.pid)
    try:
        wait_ejabberd(d, server.pid, int(env["RIG_TLS_PORT"]), int(env["RIG_PLAIN_PORT"]))
    except BaseException as e:
        rigproc.stop_sessions([server.pid])
        if isinstance(e, rigproc.Stopped):
            raise
        die("ejabberd did not start again")


USAGE = {
    "start": "<env-file>", "stop": "<env-file>", "stop-server": "<env-file>", "start-server": "<env-file>",
    "register": "<env-file> <user> (password on standard input)",
    "register-all": '<env-file> ("user password" lines on standard input)',
    "unregister": "<env-file> <user>",
}


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command not in USAGE:
        say("rig: usage: rig.sh start|stop|register|register-all|unregister|stop-server|start-server "
            "<env-file> ...", err=True)
        return 1
    wanted = 4 if command in ("register", "unregister") else 3
    if len(argv) != wanted:
        say("rig: usage: rig.sh %s %s" % (command, USAGE[command]), err=True)
        return 1
    env_path = argv[2]
    rigproc.catch_signals()
    try:
        if command == "start":
            start(env_path)
        elif command == "stop":
            rigproc.stopping()
            stop(env_path)
        elif command == "stop-server":
            stop_server(env_path)
        elif command == "start-server":
            start_server(env_path)
        elif command == "register":
            password = sys.stdin.readline().rstrip("\n")
            if not password:
                die("register: the password comes on standard input")
            register_lines(env_path, "register", ["%s %s" % (argv[3], password)])
        elif command == "register-all":
            register_lines(env_path, "replace", sys.stdin.read().splitlines())
        else:
            register_lines(env_path, "unregister", [argv[3]])
    except rigproc.Stopped as e:
        return 128 + e.signum
    except Failed as e:
        text = str(e)
        say(text if text.startswith("rig: ") else "rig: " + text, err=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
