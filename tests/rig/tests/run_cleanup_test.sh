#!/usr/bin/env bash
# `tessaroval.sh run` leaves nothing behind, however it ends:
#   run_cleanup_test.sh <kqvsim> <tessaroval> <case>
# simulator-killed, server-killed, client-killed (its output's end shown),
# client-closed (it ends with status 0, as after File > Exit: the run says it
# was closed and stops with status 0, no output shown), sigterm, sighup,
# sigint, failed-start;
# display: without a screen the client shows on a private X server, whose
#   screenshot, once its list has loaded, is saved, private to the user, in
#   place of a link left there; then Ctrl-C;
# sigint-before-paint: on that X server, Ctrl-C while the run waits for the
#   client's first paint, held off by stopping the client;
# hangup-start, hangup-rig, hangup-client: the terminal hangs up (SIGHUP to
#   the run's whole process group) while the run starts without building,
#   while the rig starts, and while the client runs on a private X server;
#   each time hung up again, twice, once the run is stopping;
# hangup-compile: the same while the rig compiles its helper, with a
#   compiler that leaves its temporary file when stopped (as gcc can): that
#   file is the run's to remove, not left in TMPDIR;
# ca-fifo, ca-link, ca-special, ca-big: the rig's CA is swapped by the
#   simulator (as a rig server taken over could) before the run copies it,
#   for a FIFO, a link to /dev/zero, a device (when the rig's user may make
#   one; a folder otherwise) or a 5 MiB file: the run neither hangs nor
#   copies it, says why and stops;
# output-bound: a client that prints 20 MiB leaves at most 4 MiB in
#   client-output.log and 4 MiB in client-output.log.1, its newest output.
# It runs with a TMPDIR of its own; afterwards no process may remain in its
# session, work in or name its folder, and TMPDIR must be empty.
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

# shellcheck source=run_test_folder.sh
. "$here/run_test_folder.sh"
run_test_folder ktruntest

bin=$kqvsim
[ "$how" = failed-start ] && bin=/bin/false   # cannot list the demo accounts: the start fails
if [[ $how == ca-* ]]; then
  # A simulator taken over (it runs as the rig's user): once logged in, and
  # before it says so (the file that the start waits for), it swaps the rig's
  # CA, which the run copies next.
  # The rig's user runs it, and the simulator it starts: both are copied
  # where that user may run them (the build tree may lie in a folder only
  # its owner enters), as the run copies the simulator.
  bin="$work/kqvsim-swapping-ca"
  cp -- "$kqvsim" "$work/kqvsim-real"
  chmod 755 "$work/kqvsim-real"
  cat > "$bin" <<SH
#!/bin/sh
real="$work/kqvsim-real"
if [ "\$1" != --rig-env ] || [ "\$3" != --ready-file ]; then exec "\$real" "\$@"; fi
env=\$2 ready=\$4
shift 4
"\$real" --rig-env "\$env" --ready-file "\$ready.real" "\$@" &
pid=\$!
while [ ! -f "\$ready.real" ]; do kill -0 "\$pid" || exit 1; sleep 0.05; done
ca=\$(sed -n 's/^RIG_CA_FILE=//p' "\$env")
rm -f "\$ca"
case $how in
  ca-fifo) mkfifo "\$ca" ;;
  ca-link) ln -s /dev/zero "\$ca" ;;
  ca-special) if [ "\$(id -u)" -eq 0 ]; then mknod "\$ca" c 1 5; else mkdir "\$ca"; fi ;;
  ca-big) head -c \$((5 << 20)) /dev/zero > "\$ca" ;;
esac
: > "\$ready"
wait "\$pid"
SH
  chmod 755 "$bin"
fi
if [ "$how" = hangup-compile ]; then
  mkdir "$work/bin"
  cat > "$work/bin/cc" <<SH
#!/bin/sh
: > "\${TMPDIR:-/tmp}/ccstub.s"
: > "$work/compiling"
exec sleep 600
SH
  chmod 755 "$work/bin/cc"
fi
if [ "$how" = output-bound ]; then
  # A client that prints 20 MiB, then its last line, and waits to be stopped.
  client="$work/client-printing"
  cat > "$client" <<'SH'
#!/bin/sh
{ head -c $((20 << 20)) /dev/zero | tr '\0' 'x' | fold -w 100; echo; }
echo "the last line" >&2
exec sleep 600
SH
  chmod 755 "$client"
fi
# A session of its own, as a terminal would give it, so that Ctrl-C can be
# played; SIGINT as a terminal leaves it, not ignored as for a background job.
path=$PATH
[ "$how" != hangup-compile ] || path="$work/bin:$PATH"
screen=()
if [ "$how" = display ] || [ "$how" = sigint-before-paint ] || [ "$how" = hangup-client ]; then
  # A link at the screenshot's place is replaced, never written through.
  echo kept > "$work/linked"
  ln -s linked "$work/screen.png"
  screen=(-u DISPLAY -u TESSAROVAL_HEADLESS "TESSAROVAL_SCREENSHOT=$work/screen.png"
    "LSAN_OPTIONS=suppressions=$root/platform/display/tests/lsan.supp")
fi
# The run registers its client for "qvc:" links in the user's XDG folders:
# here folders of the test's own.
xdg=(XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config")
TMPDIR=$tmp KQVSIM_BIN=$bin TESSAROVAL_BIN=$client TESSAROVAL_RUN_LOGS="$work/logs" PATH=$path \
  setsid env --default-signal=INT "${screen[@]}" "${xdg[@]}" \
  "$root/tessaroval.sh" run </dev/null >"$out" 2>&1 &
run_pid=$!

# SIGHUP to the run's whole process group, as a terminal that hangs up sends it.
hang_up() { kill -HUP -- "-$run_pid" 2>/dev/null || true; }
case "$how" in
  hangup-start)
    until said "Preparing the local service"; do
      kill -0 "$run_pid" 2>/dev/null || fail "run ended before it started"
      rig_pause 0.01
    done
    hang_up ;;
  hangup-rig)
    deadline=$((SECONDS + 120))
    until compgen -G "$tmp/ktrig.*" >/dev/null; do
      kill -0 "$run_pid" 2>/dev/null || fail "run ended before the rig started"
      (( SECONDS < deadline )) || fail "the rig did not start within 120 s"
      rig_pause 0.01
    done
    hang_up ;;
  hangup-compile)
    deadline=$((SECONDS + 120))
    until [ -e "$work/compiling" ]; do
      kill -0 "$run_pid" 2>/dev/null || fail "run ended before the rig compiled its helper"
      (( SECONDS < deadline )) || fail "the rig did not compile its helper within 120 s"
      rig_pause 0.01
    done
    hang_up ;;
esac

if [ "$how" != failed-start ] && [[ $how != ca-* ]] && [[ $how != hangup-start ]] && [[ $how != hangup-rig ]] &&
  [[ $how != hangup-compile ]]; then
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
    client-killed|client-closed)
      # Once it is up (its group list loaded, its first output written), as
      # a crash or a user who closes it.
      deadline=$((SECONDS + 120))
      until file_holds "$(dirname "$state")/client/appdata/Tessaroval/KQV.LOG" "data archives"; do
        (( SECONDS < deadline )) || fail "the client did not load its group list within 120 s"
        rig_pause 0.2
      done
      if [ "$how" = client-killed ]; then kill -KILL "$client_pid"; else kill -TERM "$client_pid"; fi ;;
    hangup-client) hang_up ;;
    output-bound)
      kept=$(sed -n 's/^  Kept logs *\([^:]*\):.*/\1/p' "$out")
      deadline=$((SECONDS + 120))
      until file_holds "$kept/client-output.log" "the last line"; do
        (( SECONDS < deadline )) || fail "the client's last line was not written within 120 s"
        rig_pause 0.2
      done
      kill -TERM "$run_pid" ;;
    sigterm) kill -TERM "$run_pid" ;;
    sighup) kill -HUP "$run_pid" ;;
    sigint) kill -INT -- "-$run_pid" ;;   # Ctrl-C: the whole foreground group
    sigint-before-paint)
      kill -STOP "$client_pid"
      said "creenshot of the client's window" && fail "the client painted before it was stopped"
      kill -INT -- "-$run_pid"
      kill -CONT "$client_pid" ;;
    display)
      deadline=$((SECONDS + 150))
      until said "Screenshot of the client's window: $work/screen.png"; do
        said "No screenshot" && fail "no screenshot"
        (( SECONDS < deadline )) || fail "no screenshot within 150 s"
        rig_pause 0.2
      done
      [ -s "$work/screen.png" ] || fail "the screenshot is empty"
      # It shows the window as it stays once loaded (its list, the Log In
      # dialog), not the first paint's "LOADING...": a picture taken now
      # differs from it by a caret at most.
      display=$(sed -n 's/.* on the private display \(:[0-9]*\) (Xvfb.*/\1/p' "$out")
      cookie=$(sed -n 's/.*, its cookie in \(.*\)); screenshot:.*/\1/p' "$out")
      DISPLAY=$display XAUTHORITY=$cookie import -window root "png:$work/now.png" || fail "no picture of $display"
      differ=$(compare -metric AE -fuzz 2% "$work/screen.png" "$work/now.png" null: 2>&1) || true
      [[ $differ =~ ^[0-9]+$ ]] && [ "$differ" -lt 300 ] ||
        fail "the screenshot is not the loaded window: $differ pixels differ from a picture taken now"
      [ ! -L "$work/screen.png" ] && [ "$(stat -c %a "$work/screen.png")" = 600 ] ||
        fail "the screenshot is a link or has mode $(stat -c %a "$work/screen.png"), not 600"
      [ "$(cat "$work/linked")" = kept ] || fail "the screenshot was written through the link at its place"
      kill -INT -- "-$run_pid" ;;
    *) fail "unknown case" ;;
  esac
fi

# Hung up again, twice, while the run stops; a run that sits anywhere is
# given up after two minutes.
deadline=$((SECONDS + 120))
again=0
while running "$run_pid"; do
  if [[ $how == hangup-* ]] && [ "$again" -eq 0 ] && said "Stopping the local service"; then
    hang_up
    hang_up
    again=1
  fi
  (( SECONDS < deadline )) || fail "the run did not end within 120 s: $(ps -o pid=,stat=,wchan:20=,args= -s "$run_pid")"
  rig_pause 0.05
done
status=0
wait "$run_pid" || status=$?
if [ "$how" = client-closed ]; then
  [ "$status" -eq 0 ] || fail "status $status, not 0"
else
  [ "$status" -ne 0 ] || fail "run ended with status 0"
fi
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
  client-killed)
    grep -qxF "The client (pid $client_pid) ended on signal KILL; the local service stops." "$out" ||
      fail "the killed client was not named"
    grep -q "^--- last lines of .*/client-output.log" "$out" || fail "the killed client's output was not shown" ;;
  client-closed)
    grep -qxF "The client (pid $client_pid) was closed; the run stops." "$out" || fail "the run did not say the client was closed"
    ! grep -q "^--- last lines of\|ended" "$out" || fail "a closed client was reported as ended" ;;
  hangup-*) [ "$status" -eq 129 ] || fail "status $status, not 129" ;;
  ca-*)
    [ "$status" -eq 1 ] || fail "status $status, not 1"
    case "$how" in
      ca-link) why="is a symbolic link" ;;
      ca-big) why="is larger than 4 MiB" ;;
      *) why="is not a regular file" ;;
    esac
    grep -q "^The rig's CA .*/ca.pem $why: the client gets no copy of it.$" "$out" || fail "the run did not say its CA $why"
    ! said "The local service is running" || fail "the run went on without the CA" ;;
  output-bound)
    for file in "$kept/client-output.log" "$kept/client-output.log.1"; do
      [ -f "$file" ] && [ "$(stat -c %s "$file")" -le $((4 << 20)) ] && [ "$(stat -c %a "$file")" = 600 ] ||
        fail "$file is missing, larger than 4 MiB or not 0600: $(ls -l "$file" 2>&1)"
    done
    [ "$(tail -n1 "$kept/client-output.log")" = "the last line" ] || fail "the newest output was not kept" ;;
esac

if [ "$how" = sigint-before-paint ]; then
  ! said "creenshot of the client's window" || fail "the run went on to the screenshot once stopped"
fi
if [ "$how" = display ] || [ "$how" = sigint-before-paint ] || [ "$how" = hangup-client ]; then
  xvfb_pid=$(sed -n 's/.*(Xvfb pid \([0-9]*\),.*/\1/p' "$out")
  [ -n "$xvfb_pid" ] || fail "the banner names no Xvfb pid"
  ! running "$xvfb_pid" || fail "the private X server (pid $xvfb_pid) was left running"
fi
expect_nothing_left
[ -z "$(find "$work" -maxdepth 1 -name '.screen.png.*')" ] || fail "a partial screenshot was left"
run_pid=""
echo "run ($how) left nothing behind"
