#!/usr/bin/env bash
# `tessaroval.sh run` ends whenever its terminal does: the terminal hangs up
# (SIGHUP to the run's whole process group) or Ctrl-C is pressed (SIGINT to
# it), at one moment of the run, again and again; after each, nothing of the
# run is left: no process, no folder, no link handler, and the user's
# mimeapps.list is as it was; no stray "Terminated" of a shell reaches the
# terminal.
#   run_signals_test.sh <kqvsim> <tessaroval> <moment> [rounds]
# moment: rig-start (while the rig starts, at a different point each round),
#   sim-start (while the simulator starts), client-start (as the client
#   starts), idle (the client up, its list loaded), stuck-client (a client
#   that ignores the run's TERM, as one held in a box: the run KILLs it).
# Each round alternates the signal: SIGHUP, then SIGINT. Rounds default to 2.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
root=$(cd "$here/../../.." && pwd)
kqvsim=$(readlink -f "$1") client=$(readlink -f "$2") moment=$3 rounds=${4:-2}
# shellcheck source=../rig_procs.sh
. "$here/../rig_procs.sh"
round=0
fail() { echo "FAIL ($moment, round $round): $*" >&2; [ -s "${out:-}" ] && sed 's/^/  run: /' "$out" >&2; exit 1; }
said() { file_holds "$out" "$1"; }

# shellcheck source=run_test_folder.sh
. "$here/run_test_folder.sh"
run_test_folder ktrunsig

if [ "$moment" = stuck-client ]; then
  # Held as a client in a modal box may be: TERM does not end it.
  client="$work/client-stuck"
  printf '#!/bin/sh\ntrap "" TERM HUP INT\necho "stuck in a box"\nwhile :; do sleep 1; done\n' > "$client"
  chmod 755 "$client"
fi
mkdir -p "$work/xdg-config"
printf '[Default Applications]\nx-scheme-handler/qvc=other.desktop\n' > "$work/xdg-config/mimeapps.list"
cp -p "$work/xdg-config/mimeapps.list" "$work/mimeapps.before"

rig_dir_made() { compgen -G "$tmp/ktrig.*" >/dev/null; }
sim_starting() { compgen -G "$tmp/tessaroval-run.*/kqvsim.state" >/dev/null; }
client_starting() { compgen -G "$tmp/tessaroval-run.*/client-output" >/dev/null; }
list_loaded() { file_holds "$(echo "$tmp"/tessaroval-run.*/client/appdata/Tessaroval/KQV.LOG)" "data archives"; }
banner_shown() { said "The local service is running"; }

while [ "$round" -lt "$rounds" ]; do
  round=$((round + 1))
  signal=HUP status=129
  if [ $((round % 2)) -eq 0 ]; then signal=INT status=130; fi
  rm -f -- "$out"
  TMPDIR=$tmp KQVSIM_BIN=$kqvsim TESSAROVAL_BIN=$client TESSAROVAL_HEADLESS=1 TESSAROVAL_RUN_LOGS="$work/logs" \
    XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config" \
    setsid env --default-signal=INT "$root/tessaroval.sh" run </dev/null >"$out" 2>&1 &
  run_pid=$!
  case "$moment" in
    # A different point of the rig's start each round: its certificates,
    # its servers' start, their listeners, the accounts.
    rig-start) wait_for "rig folder" rig_dir_made; rig_pause "0.$(( (round * 37) % 10 ))" ;;
    sim-start) wait_for "simulator start" sim_starting ;;
    client-start) wait_for "client start" client_starting ;;
    idle) wait_for "banner" banner_shown; wait_for "loaded list" list_loaded ;;
    stuck-client) wait_for "banner" banner_shown; rig_pause 0.5 ;;
    *) fail "unknown moment" ;;
  esac
  kill "-$signal" -- "-$run_pid" 2>/dev/null || true
  deadline=$((SECONDS + 120))
  while running "$run_pid"; do
    (( SECONDS < deadline )) || fail "the run did not end within 120 s: $(ps -o pid=,stat=,wchan:20=,args= -s "$run_pid")"
    rig_pause 0.05
  done
  got=0
  wait "$run_pid" || got=$?
  # A run that had already ended by itself would say why, and not stop on the signal.
  [ "$got" -eq "$status" ] || fail "status $got, not $status"
  # A shell whose command the stop ended says nothing on the terminal.
  ! grep -qx "Terminated" "$out" || fail "a shell's \"Terminated\" reached the terminal"
  expect_nothing_left
  cmp -s "$work/mimeapps.before" "$work/xdg-config/mimeapps.list" ||
    fail "mimeapps.list was not put back: $(cat "$work/xdg-config/mimeapps.list")"
  run_pid=""
done
echo "run ($moment) left nothing behind, $rounds rounds"
