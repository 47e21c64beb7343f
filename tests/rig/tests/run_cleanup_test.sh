#!/usr/bin/env bash
# `tessaroval.sh run` leaves nothing behind, however it ends:
#   run_cleanup_test.sh <kqvsim> <tessaroval> simulator-killed|server-killed|client-killed|sigterm|sighup|sigint|failed-start|display|sigint-before-paint
# ("display": without a screen the client shows on a private X server, whose
# screenshot is saved, private to the user, in place of a link left there;
# then Ctrl-C. "sigint-before-paint": on that X server, Ctrl-C while the run
# waits for the client's first paint, held off by stopping the client.)
# It runs with a TMPDIR of its own; afterwards no process may remain in its
# session or work in that folder, and the folder must be empty.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
root=$(cd "$here/../../.." && pwd)
kqvsim=$1 client=$2 how=$3
# shellcheck source=../rig_procs.sh
. "$here/../rig_procs.sh"
fail() { echo "FAIL ($how): $*" >&2; [ -s "${out:-}" ] && sed 's/^/  run: /' "$out" >&2; exit 1; }
# Whether the run's output holds <text> so far. The waits below look often
# and pause without starting a program (file_holds, rig_pause): a program
# started for each look takes CPU time from the run on a loaded machine.
said() { file_holds "$out" "$1"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ktruntest.XXXXXX")
tmp="$work/tmp" out="$work/out"
mkdir "$tmp"
chmod 711 "$work"   # the rig's user reaches its folder below TMPDIR
run_pid=""
# Interrupted or failed, this test still leaves nothing: the run is asked to
# stop (its own cleanup ends the servers it started), then whatever still
# works in its folder is stopped.
cleanup() {
  trap '' INT TERM HUP
  if [ -n "$run_pid" ]; then
    kill -TERM "$run_pid" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$run_pid" 2>/dev/null || break; rig_pause 0.1; done
    kill -KILL -- "-$run_pid" 2>/dev/null || true
  fi
  stop_procs_below "$work"
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

bin=$kqvsim
[ "$how" = failed-start ] && bin=/bin/false   # cannot list the demo accounts: the start fails
# A session of its own, as a terminal would give it, so that Ctrl-C can be
# played; SIGINT as a terminal leaves it, not ignored as for a background job.
screen=()
if [ "$how" = display ] || [ "$how" = sigint-before-paint ]; then
  # A link at the screenshot's place is replaced, never written through.
  echo kept > "$work/linked"
  ln -s linked "$work/screen.png"
  screen=(-u DISPLAY -u TESSAROVAL_HEADLESS "TESSAROVAL_SCREENSHOT=$work/screen.png"
    "LSAN_OPTIONS=suppressions=$root/platform/display/tests/lsan.supp")
fi
# The run registers its client for "qvc:" links in the user's XDG folders:
# here folders of the test's own.
xdg=(XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config")
TMPDIR=$tmp KQVSIM_BIN=$bin TESSAROVAL_BIN=$client TESSAROVAL_RUN_LOGS="$work/logs" setsid env --default-signal=INT "${screen[@]}" "${xdg[@]}" \
  "$root/tessaroval.sh" run </dev/null >"$out" 2>&1 &
run_pid=$!

if [ "$how" != failed-start ]; then
  deadline=$((SECONDS + 240))
  until said "The local service is running"; do
    kill -0 "$run_pid" 2>/dev/null || fail "run ended before the service was up"
    (( SECONDS < deadline )) || fail "the service was not up within 240 s"
    rig_pause 0.2
  done
  state=$(ls "$tmp"/tessaroval-run.*/kqvsim.state)
  sim_pid=$(sed -n 's/^KQVSIM_PID=//p' "$state")
  server_pid=$(sed -n 's/^RIG_EJABBERD_PID=//p' "$(dirname "$state")/rig.env")
  client_pid=$(sed -n 's/^  Client .*(pid \([0-9]*\)).*/\1/p' "$out")
  [ -n "$client_pid" ] && kill -0 "$client_pid" 2>/dev/null || fail "the client is not running"
  case "$how" in
    simulator-killed) kill -KILL "$sim_pid" ;;
    server-killed) kill -KILL "$server_pid" ;;
    client-killed) kill -KILL "$client_pid" ;;
    sigterm) kill -TERM "$run_pid" ;;
    sighup) kill -HUP "$run_pid" ;;
    sigint) kill -INT -- "-$run_pid" ;;   # Ctrl-C: the whole foreground group
    sigint-before-paint)
      kill -STOP "$client_pid"
      said "creenshot of the client's window" && fail "the client painted before it was stopped"
      kill -INT -- "-$run_pid"
      kill -CONT "$client_pid" ;;
    display)
      deadline=$((SECONDS + 60))
      until said "Screenshot of the client's window: $work/screen.png"; do
        said "No screenshot" && fail "no screenshot"
        (( SECONDS < deadline )) || fail "no screenshot within 60 s"
        rig_pause 0.2
      done
      [ -s "$work/screen.png" ] || fail "the screenshot is empty"
      [ ! -L "$work/screen.png" ] && [ "$(stat -c %a "$work/screen.png")" = 600 ] ||
        fail "the screenshot is a link or has mode $(stat -c %a "$work/screen.png"), not 600"
      [ "$(cat "$work/linked")" = kept ] || fail "the screenshot was written through the link at its place"
      kill -INT -- "-$run_pid" ;;
    *) fail "unknown case" ;;
  esac
fi

status=0
wait "$run_pid" || status=$?
[ "$status" -ne 0 ] || fail "run ended with status 0"
# A signal stops the run, and the run says so; the client, which the signal
# does not reach, is stopped by the run, not reported as ended, and its
# output stays in its kept log.
stopped_by() { # signal
  grep -qxF "$1: the run stops." "$out" || fail "the run did not say that $1 stops it"
  ! grep -q "ended; the local service stops" "$out" || fail "a process was reported as ended"
  ! grep -q "activate<<\|reactor svc()\|Tessaroval Desktop (" "$out" || fail "the client's output reached the terminal"
  [ -f "$(sed -n 's/^  Kept logs *\([^:]*\):.*/\1/p' "$out")/client-output.log" ] || fail "the client's output was not kept"
  ! running "$client_pid" || fail "the client (pid $client_pid) was left running"
}
case "$how" in
  sigterm) [ "$status" -eq 143 ] || fail "status $status, not 143"; stopped_by SIGTERM ;;
  sighup) [ "$status" -eq 129 ] || fail "status $status, not 129"; stopped_by SIGHUP ;;
  sigint|display|sigint-before-paint)
    [ "$status" -eq 130 ] || fail "status $status, not 130"
    stopped_by "Ctrl-C (SIGINT)" ;;
  simulator-killed) grep -q "the simulator (pid $sim_pid) ended" "$out" || fail "the ended simulator was not named" ;;
  server-killed) grep -q "ejabberd (pid $server_pid) ended" "$out" || fail "the ended server was not named" ;;
  client-killed) grep -q "the client (pid $client_pid) ended" "$out" || fail "the ended client was not named" ;;
esac

if [ "$how" = sigint-before-paint ]; then
  ! said "creenshot of the client's window" || fail "the run went on to the screenshot once stopped"
fi
if [ "$how" = display ] || [ "$how" = sigint-before-paint ]; then
  xvfb_pid=$(sed -n 's/.*(Xvfb pid \([0-9]*\),.*/\1/p' "$out")
  [ -n "$xvfb_pid" ] || fail "the banner names no Xvfb pid"
  ! running "$xvfb_pid" || fail "the private X server (pid $xvfb_pid) was left running"
fi
left=$(ps -o pid=,args= -s "$run_pid" | grep -v ' <defunct>$' || true)
[ -z "$left" ] || fail "processes of the run remain: $left"
for pid in $(procs_below "$tmp"); do
  fail "$(cat "/proc/$pid/comm") (pid $pid) still works in $(readlink "/proc/$pid/cwd")"
done
[ -z "$(ls -A "$tmp")" ] || fail "left in TMPDIR: $(ls -A "$tmp")"
[ ! -e "$work/xdg-data/applications/tessaroval-qvc.desktop" ] || fail "the qvc: link handler was left"
[ -z "$(find "$work" -maxdepth 1 -name '.screen.png.*')" ] || fail "a partial screenshot was left"
run_pid=""
echo "run ($how) left nothing behind"
