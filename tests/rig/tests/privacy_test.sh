#!/usr/bin/env bash
# The rig with its simulator holds no root and shows no secret, from the first
# moment of its start: a rig of this test's own is started and run under
# strace, which records the command line of every program it runs, however
# briefly; none may carry the Erlang cookie, a proxy's or an account's
# password. Once it runs, no process of it runs as root, no command line on the
# machine carries a secret, and its folder and env file are private.
#   privacy_test.sh <kqvsim>
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
root=$(cd "$here/../../.." && pwd)
kqvsim=$1
# shellcheck source=../rig_procs.sh
. "$here/../rig_procs.sh"   # rig_pause: the waits below start no program a look
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v strace >/dev/null || fail "strace is not installed (scripts/deps.sh installs it)"

work=$(mktemp -d "${TMPDIR:-/tmp}/ktprivacy.XXXXXX")
chmod 711 "$work"   # the rig's user reaches its folder below TMPDIR
mkdir "$work/tmp"
env_file="$work/rig.env" state="$work/kqvsim.state" execs="$work/execs"
tracer=""
cleanup() {
  trap '' INT TERM HUP
  KQVSIM_BIN=$kqvsim TMPDIR="$work/tmp" bash "$root/tools/kqvsim/sim.sh" stop "$env_file" \
    "$root/tools/kqvsim/demo.conf" "$state" >/dev/null 2>&1 || true
  TMPDIR="$work/tmp" bash "$root/tests/rig/rig.sh" stop "$env_file" >/dev/null 2>&1 || true
  if [ -n "$tracer" ]; then
    # With the rig stopped nothing is left to trace and strace ends.
    for _ in $(seq 100); do kill -0 "$tracer" 2>/dev/null || break; rig_pause 0.1; done
    kill -TERM "$tracer" 2>/dev/null || true
    wait "$tracer" 2>/dev/null || true
  fi
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The start runs traced (each execve of it and of every process it starts, as
# long as they run); the rig's own account passwords are kept aside before the
# simulator sets its demo account's public one. The sanitizers' leak check
# cannot run under a tracer: a sanitized simulator's stays off here.
# shellcheck disable=SC2016
TMPDIR="$work/tmp" KQVSIM_BIN=$kqvsim ASAN_OPTIONS=detect_leaks=0 strace -f -qq --seccomp-bpf -e trace=execve -s 65536 -o "$execs" \
  bash -c 'bash "$1/tests/rig/rig.sh" start "$2" && cp "$2" "$2.started" &&
           bash "$1/tools/kqvsim/sim.sh" start "$2" "$1/tools/kqvsim/demo.conf" "$3"
           echo $? > "$4"' _ "$root" "$env_file" "$state" "$work/started" &
tracer=$!
until [ -s "$work/started" ]; do
  kill -0 "$tracer" 2>/dev/null || fail "the traced start ended without a word"
  rig_pause 0.2
done
[ "$(cat "$work/started")" = 0 ] || fail "the rig or the simulator did not start"
# shellcheck disable=SC1090
. "$env_file"

perm() { stat -c %a "$1"; }
[ "$(perm "$RIG_DIR")" = 700 ] || fail "$RIG_DIR has mode $(perm "$RIG_DIR")"
[ "$(perm "$env_file")" = 600 ] || fail "$env_file has mode $(perm "$env_file")"
cookie="$RIG_DIR/home/.erlang.cookie"
[ "$(perm "$cookie")" = 400 ] || fail "$cookie has mode $(perm "$cookie")"
open=$(find "$RIG_DIR" -perm /077 -printf '%m %p\n')
[ -z "$open" ] || fail "open to others: $open"
! grep -qi cookie "$env_file" || fail "the env file names a cookie"

# Every process of the machine, looked at once (a shell loop over /proc takes
# minutes on a loaded machine): for each, its pid, user, name, whether it
# belongs to the rig (the sessions its servers lead, or a program inside its
# folder: the simulator's own copy), and whether its command line holds a
# secret. The secrets are read from a file, so that no command line holds one.
secrets="$work/secrets"
{
  cat "$cookie"
  echo "$RIG_SOCKS_PASS"
  echo "$RIG_HTTP_PROXY_PASS"
  sed -n 's/^RIG_ACCOUNT_[A-Z0-9_]*=[^:]*://p' "$env_file.started"
} > "$secrets"
[ "$(grep -c . "$secrets")" -ge 7 ] || fail "fewer secrets than expected in $env_file.started"
procs=$(python3 - "$secrets" "$RIG_DIR" "$RIG_EJABBERD_PID" "$RIG_SOCKS_PID" "$RIG_HTTP_PROXY_PID" <<'PY'
import os, sys
secrets = [s for s in open(sys.argv[1]).read().split("\n") if s]
rig_dir, sessions = sys.argv[2], set(sys.argv[3:])
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        stat = open(f"/proc/{pid}/stat").read()
        sid = stat[stat.rindex(")") + 2:].split()[3]
        uid = next(l.split()[1] for l in open(f"/proc/{pid}/status") if l.startswith("Uid:"))
        comm = open(f"/proc/{pid}/comm").read().strip()
        cmdline = open(f"/proc/{pid}/cmdline", "rb").read().replace(b"\0", b" ").decode(errors="replace")
    except (OSError, StopIteration):
        continue
    try:
        exe = os.readlink(f"/proc/{pid}/exe")
    except OSError:
        exe = ""
    rig = sid in sessions or exe.startswith(rig_dir + "/")
    print(pid, uid, comm, "rig" if rig else "-", "secret" if any(s in cmdline for s in secrets) else "-")
PY
)
names=$(awk '$4 == "rig" { print $3 }' <<<"$procs" | sort -u | tr '\n' ' ')
count=$(awk '$4 == "rig"' <<<"$procs" | grep -c .) || true
for want in beam.smp microsocks tinyproxy kqvsim; do
  [[ " $names" == *" $want "* ]] || fail "no $want among the rig's processes ($names)"
done
root_run=$(awk '$4 == "rig" && $2 == 0 { print $3 " (pid " $1 ")" }' <<<"$procs")
[ -z "$root_run" ] || fail "runs as root: $root_run"
holds=$(awk '$5 == "secret" { print $3 " (pid " $1 ")" }' <<<"$procs")
[ -z "$holds" ] || fail "the command line of $holds holds a secret"

# Every program run since the start began, now that the rig has stopped (strace
# has written its last line).
KQVSIM_BIN=$kqvsim TMPDIR="$work/tmp" bash "$root/tools/kqvsim/sim.sh" stop "$env_file" \
  "$root/tools/kqvsim/demo.conf" "$state" >/dev/null
TMPDIR="$work/tmp" bash "$root/tests/rig/rig.sh" stop "$env_file" >/dev/null
for _ in $(seq 300); do kill -0 "$tracer" 2>/dev/null || break; rig_pause 0.1; done
kill -0 "$tracer" 2>/dev/null && fail "processes of the rig still run after its stop"
wait "$tracer" || true
tracer=""
runs=$(grep -c ' execve(' "$execs") || true
[ "$runs" -gt 20 ] || fail "strace recorded only $runs programs"
leak=$(grep ' execve(' "$execs" | grep -Ff "$secrets" | cut -c1-200 | head -n 3) || true
[ -z "$leak" ] || fail "a command line run during the start holds a secret: $leak"
echo "rig privacy checks passed ($count processes: $names; $runs programs run)"
