#!/usr/bin/env bash
# `tessaroval.sh run` killed outright (SIGKILL to the run alone, as the
# out-of-memory killer or a terminal emulator that crashed ends it) leaves no
# process for long: each of its children ends with it. The next run of the
# same user finds what it left (its record), puts back the dial-link handler
# state it saved (mimeapps.list as it was before the killed run), keeps the
# killed run's client data and removes its folders; stopped in turn, that run
# leaves nothing either.
#   run_killed_test.sh <kqvsim> <tessaroval> <moment>
# moment: rig-start (the Jabber server started, the rest of the rig
#   starting), sim-start (the simulator started, before the client), display
#   (the client up on a private X server with its screenshot taken, and a
#   contact added to its list, which the next run's client has).
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
root=$(cd "$here/../../.." && pwd)
kqvsim=$(readlink -f "$1") client=$(readlink -f "$2") moment=$3
# shellcheck source=../rig_procs.sh
. "$here/../rig_procs.sh"
fail() { echo "FAIL ($moment): $*" >&2; [ -s "${out:-}" ] && sed 's/^/  run: /' "$out" >&2; exit 1; }
said() { file_holds "$out" "$1"; }

# shellcheck source=run_test_folder.sh
. "$here/run_test_folder.sh"
run_test_folder ktrunkill

mkdir -p "$work/xdg-config"
printf '[Default Applications]\nx-scheme-handler/qvc=other.desktop\n' > "$work/xdg-config/mimeapps.list"
cp -p "$work/xdg-config/mimeapps.list" "$work/mimeapps.before"

start_run() { # env arguments...
  rm -f -- "$out"
  TMPDIR=$tmp KQVSIM_BIN=$kqvsim TESSAROVAL_BIN=$client TESSAROVAL_RUN_LOGS="$work/logs" \
    XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config" \
    setsid env --default-signal=INT "$@" "$root/tessaroval.sh" run </dev/null >"$out" 2>&1 &
  run_pid=$!
}

env_holds() { # glob text
  local file
  for file in $1; do file_holds "$file" "$2" && return 0; done
  return 1
}
list=appdata/Tessaroval/grpitems.dat
list_loaded() { env_holds "$tmp/tessaroval-run.*/client/appdata/Tessaroval/KQV.LOG" "data archives"; }

case "$moment" in
  display)
    start_run -u DISPLAY -u TESSAROVAL_HEADLESS "TESSAROVAL_SCREENSHOT=$work/screen.png" \
      "LSAN_OPTIONS=suppressions=$root/platform/display/tests/lsan.supp"
    wait_for "screenshot" said "Screenshot of the client's window: $work/screen.png"
    wait_for "loaded list" list_loaded
    # What the killed run's client holds is kept for the next run.
    printf '%s\r\n' "ID=9" "CAT=DialPad" "NAME=Cy Lee" "WORK1=2125550102" "WORK1EXT=" "WORK2=" "WORK2EXT=" \
      "MOBILE=" "HOME=" "OTHER=" "OTHEREXT=" "DEF=1" >> "$(echo "$tmp"/tessaroval-run.*/client/$list)"
    ;;
  rig-start)
    start_run TESSAROVAL_HEADLESS=1
    wait_for "Jabber server" env_holds "$tmp/tessaroval-run.*/rig.env" RIG_EJABBERD_PID ;;
  sim-start)
    start_run TESSAROVAL_HEADLESS=1
    wait_for "simulator" env_holds "$tmp/tessaroval-run.*/kqvsim.state" KQVSIM_PID ;;
  *) fail "unknown moment" ;;
esac
killed_pid=$run_pid
killed_dir=$(echo "$tmp"/tessaroval-run.*)
rig_dir=$(echo "$tmp"/ktrig.*)
kill -KILL "$run_pid"
status=0
wait "$run_pid" 2>/dev/null || status=$?
[ "$status" -eq 137 ] || fail "the killed run ended with status $status"

# Its processes end with it: a moment for the kernel to deliver their
# signals and for the servers' helpers to see their servers gone.
deadline=$((SECONDS + 30))
while left=$(run_processes) && [ -n "$left" ]; do
  (( SECONDS < deadline )) || fail "30 s after the run was killed, its processes are left: $left"
  rig_pause 0.2
done
[ -d "$killed_dir" ] && [ -d "$rig_dir" ] || fail "the killed run's folders are not there to clean up"
if [ "$moment" = display ]; then
  cmp -s "$work/mimeapps.before" "$work/xdg-config/mimeapps.list" &&
    fail "the killed run's dial-link handler is not there to take out"
fi

# The next run cleans up after it, then runs as usual.
start_run TESSAROVAL_HEADLESS=1
wait_for "banner" said "The local service is running"
said "An earlier run (pid $killed_pid) ended without stopping what it started" ||
  fail "the next run did not say it cleans up after the killed one"
[ ! -e "$killed_dir" ] && [ ! -e "$rig_dir" ] || fail "the killed run's folders are left: $(ls "$tmp")"
if [ "$moment" = display ]; then
  grep -q "NAME=Cy Lee" "$(echo "$tmp"/tessaroval-run.*/client/$list)" ||
    fail "the contact added in the killed run is lost"
fi
kill -TERM "$run_pid"
status=0
wait "$run_pid" || status=$?
[ "$status" -eq 143 ] || fail "the next run ended with status $status, not 143"
expect_nothing_left
cmp -s "$work/mimeapps.before" "$work/xdg-config/mimeapps.list" ||
  fail "mimeapps.list was not put back: $(cat "$work/xdg-config/mimeapps.list")"
! compgen -G "$work/xdg-data/tessaroval-run/runs/run.*" >/dev/null ||
  fail "a run's record is left: $(ls "$work/xdg-data/tessaroval-run/runs")"
run_pid=""
echo "run killed at $moment: nothing left, the next run put everything back"
