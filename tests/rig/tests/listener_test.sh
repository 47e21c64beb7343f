#!/usr/bin/env bash
# wait_listener (rig_procs.sh) accepts only the expected process on a port,
# names the listener and the port's holder, and shows the expected process's log.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
. "$here/../rig_procs.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/ktlistener.XXXXXX")
pids=()
cleanup() { stop_pids "${pids[@]}"; rm -rf -- "$work"; }
trap cleanup EXIT
mkdir "$work/home"
rig_own "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

read -r port <<<"$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
# shellcheck disable=SC2016
listen='import socket,sys,time; s=socket.socket(); s.bind(("127.0.0.1",int(sys.argv[1]))); s.listen(); print("listening"); sys.stdout.flush(); time.sleep(60)'

# The expected process listens.
pid=$(spawn "$work/home" "$work/home/good.log" python3 -c "$listen" "$port"); pids+=("$pid")
wait_listener "the good one" "$port" "$pid" 10 "$work/home/good.log" || fail "its own listener was refused"

# Another process holds the port: named at once, with the expected process's log.
# (Named after a few looks at the port; the long limit only serves a loaded machine.)
pid=$(spawn "$work/home" "$work/home/late.log" sh -c 'echo "cannot bind: address in use"; sleep 60'); pids+=("$pid")
out=$(wait_listener "the late one" "$port" "$pid" 60 "$work/home/late.log" 2>&1) && fail "a foreign listener was accepted"
grep -q "the late one did not start: port $port is held by python3 (pid ${pids[0]})" <<<"$out" || fail "holder not named: $out"
grep -q "cannot bind: address in use" <<<"$out" || fail "log not shown: $out"
# That failure is a port taken (the rig's start tries again on other ports).
port_taken=0
wait_listener "the late one" "$port" "$pid" 60 2>/dev/null && fail "a foreign listener was accepted"
[ "$port_taken" = 1 ] || fail "a held port is not a port taken"

# The process ends before it listens.
read -r free <<<"$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
pid=$(spawn "$work/home" "$work/home/dead.log" sh -c 'echo "bad config line 3"; exit 3'); pids+=("$pid")
out=$(wait_listener "the short one" "$free" "$pid" 10 "$work/home/dead.log" 2>&1) && fail "an ended process was accepted"
grep -q "the short one did not start: it ended before listening on port $free" <<<"$out" || fail "end not said: $out"
grep -q "bad config line 3" <<<"$out" || fail "log not shown: $out"
# An end that is not about the port is not a port taken; one whose log says
# the address is in use is.
port_taken=0
wait_listener "the short one" "$free" "$pid" 10 "$work/home/dead.log" 2>/dev/null && fail "an ended process was accepted"
[ "$port_taken" = 0 ] || fail "a bad configuration counted as a port taken"
pid=$(spawn "$work/home" "$work/home/inuse.log" sh -c 'echo "{failed_to_start_child,eaddrinuse}"; exit 1'); pids+=("$pid")
wait_listener "the beaten one" "$free" "$pid" 10 "$work/home/inuse.log" 2>/dev/null && fail "an ended process was accepted"
[ "$port_taken" = 1 ] || fail "eaddrinuse in the log is not a port taken"

# stop_pids ends every process of each session.
stop_pids "${pids[@]}"
for pid in "${pids[@]}"; do session_alive "$pid" && fail "session $pid still runs"; done
echo "listener checks passed"
