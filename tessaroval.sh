#!/usr/bin/env bash
# The project's two commands; usage() says what each does.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
cd "$here"

usage() {
  cat <<'TXT'
Usage: ./tessaroval.sh <command>

  run    build the service simulator and the client (optimised), start the local
         service in the foreground (a Jabber server, a SOCKS5 and an HTTP proxy, and
         the simulator) and the client against it, on your display (DISPLAY); with
         none, on a private X server, saving a screenshot of its window to
         build/tessaroval-screen.png. Ctrl-C stops it all.
  test   check that the C and C++ files are formatted (.clang-format), build the
         fuzz targets (clang) and fuzz each for 20 s (less below 8 cores),
         build everything, the benchmarks too, with the sanitizers (g++;
         warnings are errors), then run every test; arguments after "test"
         go to ctest.
  -h, --help
         print this text.

Both first install the Debian packages that are missing (as root, or through sudo).
TXT
}

usage_error() { # message
  echo "tessaroval.sh: $1" >&2
  usage >&2
  exit 2
}

install_deps() { bash scripts/deps.sh; }

# shellcheck source=tests/rig/rig_procs.sh
. tests/rig/rig_procs.sh

# --- test ---------------------------------------------------------------

# The test run's temporary folder: every rig of the run (the tests' shared one
# and those the run command's own tests start) lives below it, so that an
# interrupted run can stop what its tests started before they could.
test_tmp=""

stop_test() { # exit status
  trap '' INT TERM HUP PIPE
  trap - EXIT
  set +e
  if [ -n "$test_tmp" ]; then
    if [ -n "$(procs_below "$test_tmp")" ]; then
      echo "Stopping what the interrupted tests left running..." >&2
      stop_procs_below "$test_tmp"
    fi
    rm -rf -- "$test_tmp"
    # The shared rig's description names processes that are gone now.
    rm -f -- build/debug/rig/rig.env build/debug/rig/kqvsim.state
  fi
  exit "$1"
}

cmd_test() {
  install_deps
  local jobs; jobs=$(nproc)
  # The traps come before the folder, which is made with the signals
  # ignored (see start_dir in tests/rig/rig.sh).
  trap 'stop_test $?' EXIT
  trap 'stop_test 130' INT
  trap 'stop_test 143' TERM
  trap 'stop_test 129' HUP
  test_tmp=$(trap '' INT TERM HUP; exec mktemp -d "${TMPDIR:-/tmp}/tessaroval-test.XXXXXX")
  chmod 711 "$test_tmp"   # as root, the rig's user passes through to its folder
  export TMPDIR=$test_tmp
  # The tree stays formatted: a file that is not fails the run at once.
  bash scripts/check_format.sh
  # Every parser of outside input is fuzzed for a while first (clang, libFuzzer):
  # each target for 20 s on 8 cores or more, for less on fewer (5 s on 2), so
  # that the stage takes about the same time on any machine.
  local fuzz_seconds=$(( jobs >= 8 ? 20 : (jobs * 20 + 7) / 8 ))
  [ "$fuzz_seconds" -ge 5 ] || fuzz_seconds=5
  cmake --preset fuzz -DKT_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
  cmake --build --preset fuzz --target all_fuzzers
  if ctest --test-dir build/fuzz -N -L fuzz | grep -q '^Total Tests: [1-9]'; then
    ctest --test-dir build/fuzz -L fuzz -j "$jobs" --output-on-failure
  fi
  # The tests run on the sanitized build, which compiles every target with
  # g++ (the fuzz stage's are clang's), the benchmarks too, to keep them
  # building (they are measured optimised, by hand: see the README).
  cmake --preset debug >/dev/null
  cmake --build --preset debug --target all all_benchmarks
  # Programs the tests start stay headless; the display's own tests say otherwise.
  export TESSAROVAL_HEADLESS=1
  # Many tests mostly wait (for servers, other processes, the display): two
  # more than the cores keep the processors busy.
  ctest --preset debug -j "$((jobs + 2))" --timeout 600 "$@"
}

# --- run ----------------------------------------------------------------

# What the run command started, kept here so that stop_run reaches it from the
# EXIT and signal traps: its folder (rig env, simulator state and log), the
# step now starting something, and the client.
run_dir=""
run_step_pid=""
# The client: the one the run started (its child), and the copy it follows
# now (the client restarts itself as a new copy, see client_copies).
client_child=""
client_pid=""
client_root=""
# Set while the client is being started: a signal that comes then finds the
# client's process in $! before client_child is set (see stop_client).
client_starting=""
client_last_bg=""
# The writer that keeps the client's output within bounds (see
# start_output_writer): its pid and the run's end of its pipe.
output_pid=""
output_fd=""
# Where the client's own data (its settings and lists) is kept between runs.
client_kept=""
# The copy of the rig's CA the client trusts (see copy_rig_ca).
client_ca=""
# The client's program (an absolute path), its file name, and where its logs
# are kept.
client_bin=""
client_bin_name=""
run_logs=""
# The private X server the client shows on when there is no display, and
# the screenshot being written (a temporary file beside its place).
xvfb_pid=
screenshot_tmp=""
url_handler=""

# Runs one step of the start in the background and waits for it, so that a
# signal's trap runs at once rather than when the step ends. The trap then
# runs inside this function, so a step's output is redirected here (into
# <file>, its errors dropped), never around the call, which would take the
# trap's messages along.
run_step() { # [--output file] cmd...
  if [ "$1" = --output ]; then
    local output=$2
    shift 2
    "$@" >"$output" 2>/dev/null &
  else
    "$@" &
  fi
  run_step_pid=$!
  local status=0
  wait "$run_step_pid" || status=$?
  run_step_pid=""
  return "$status"
}

# A process running the run's client program in the run's client folder: the
# client restarts itself that way (a new copy with "-r", after a log-in
# elsewhere, a lost network or too many reconnections), and a dial link
# starts a copy that hands its number over.
is_client_copy() { # pid
  local comm="" exe
  # The name first (read without starting a program: this runs for every
  # process of the machine), the program file then.
  read -r comm 2>/dev/null < "/proc/$1/comm" || return 1
  [ "$comm" = "${client_bin_name:0:15}" ] || return 1
  exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
  [ "$exe" = "$client_bin" ] || [ "$exe" = "$client_bin (deleted)" ] || return 1
  running "$1" || return 1
  grep -qzxF "TESSAROVAL_ROOT=$client_root" "/proc/$1/environ" 2>/dev/null
}

# Every such copy's pid, the oldest first.
client_copies() {
  local proc pids=()
  [ -n "$client_root" ] || return 0
  for proc in /proc/[0-9]*; do
    is_client_copy "${proc#/proc/}" && pids+=("${proc#/proc/}")
  done
  [ ${#pids[@]} -eq 0 ] || ps -o pid= --sort=start_time -p "$(IFS=,; echo "${pids[*]}")" | tr -d ' '
  return 0
}

# Ends the client and every copy of it in its folder: TERM, then KILL to
# what is left after 10 s. The run's own child gets them whatever it runs
# yet (it may still be on its way to the client's program, which no copy
# check would know): its pid stays its own until it is reaped here, and it
# is reaped only once it has ended, so this never waits on it unbounded.
stop_client() {
  local pids=() pid _ alive
  # A signal taken between the client's start and the note of its pid.
  if [ -z "$client_child" ] && [ -n "$client_starting" ] && [ -n "${!:-}" ] && [ "$!" != "$client_last_bg" ]; then
    client_child=$!
  fi
  [ -z "$client_child" ] || pids+=("$client_child")
  for pid in $client_pid $(client_copies); do
    [ "$pid" != "$client_child" ] && is_client_copy "$pid" && pids+=("$pid")
  done
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for _ in $(seq 100); do
    alive=0
    for pid in "${pids[@]}"; do running "$pid" && alive=1; done
    [ "$alive" -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do running "$pid" && kill -KILL "$pid" 2>/dev/null; done
  # A copy that started meanwhile (a restart under way) goes too.
  for pid in $(client_copies); do kill -KILL "$pid" 2>/dev/null; done
  if [ -n "$client_child" ]; then
    for _ in $(seq 50); do running "$client_child" || break; sleep 0.1; done
    running "$client_child" || wait "$client_child" 2>/dev/null
  fi
  return 0
}

# Copies what the client wrote into the kept logs folder: its data folder
# (KQV.LOG, ERROR.LOG, the problem report's TBSHOOT.LOG, its lists) and the
# desktop folder the problem report copies TBSHOOT.LOG to.
keep_client_logs() {
  [ -n "$run_logs" ] && [ -d "$run_logs" ] || return 0
  # Logs that could not be kept outside the run's folder go with it.
  [ "$run_logs" != "$run_dir/logs" ] || return 0
  local from
  for from in appdata/Tessaroval:data desktop:desktop; do
    [ -n "$client_root" ] && [ -d "$client_root/${from%%:*}" ] || continue
    cp -R -- "$client_root/${from%%:*}" "$run_logs/${from#*:}" 2>/dev/null ||
      echo "Some of the client's files could not be copied to $run_logs." >&2
  done
  # A run that ended before its client started has nothing to keep.
  rmdir -- "$run_logs/log" 2>/dev/null && rmdir -- "$run_logs" 2>/dev/null && return 0
  printf "The client's logs are kept in %s\n" "$run_logs" 2>/dev/null
}

# Stops everything the run command started, by pid, and removes its folder;
# runs to the end even when the terminal or a pipe reading our output is gone.
# A signal that stops the run is named.
stop_run() { # exit-status [signal]
  # A signal that reaches a subshell of the run (a command substitution, a
  # step just forked) before it has dropped the run's traps must not stop the
  # run from there: the subshell hands the signal to the run itself and ends.
  if [ "$BASHPID" != "$$" ]; then
    kill -TERM "$$" 2>/dev/null
    exit "$1"
  fi
  trap '' INT TERM HUP PIPE
  trap - EXIT
  set +e
  [ -z "${2:-}" ] || printf '\n%s: the run stops.' "$2" 2>/dev/null
  printf '\nStopping the local service...\n' 2>/dev/null
  # A step still starting something ends on TERM and stops what it started
  # (a minute at most: its own stop is bounded; KILL then).
  [ -z "$run_step_pid" ] || end_process "$run_step_pid" 600
  stop_client
  stop_output_writer
  # The client's X server goes after the client.
  [ -z "$xvfb_pid" ] || end_process "$xvfb_pid" 100
  [ -z "$screenshot_tmp" ] || rm -f -- "$screenshot_tmp"
  # The qvc: link handler pointed at this run's client goes with it, and the
  # user's files it changed are as they were.
  [ -z "$url_handler" ] || bash scripts/install-url-handler.sh --remove --saved "$run_dir/url-handler"
  if [ -n "$run_dir" ]; then
    bash tools/kqvsim/sim.sh stop "$run_dir/rig.env" tools/kqvsim/demo.conf "$run_dir/kqvsim.state"
    bash tests/rig/rig.sh stop "$run_dir/rig.env"
  fi
  keep_client_data
  keep_client_logs
  [ -z "$run_dir" ] || rm -rf -- "$run_dir"
  exit "$1"
}

# Names the first of the run's processes that has ended and shows the end of
# its log; fails while all run. A client that ended while a copy of it runs
# in its folder (it restarted itself) is followed to that copy. The client
# the run started that ended with status 0 was closed (File > Exit): the run
# says so and stops with status 0 (run_status), without its output.
run_status=1
ended() {
  local name pid copy status
  for name in ejabberd:"$RIG_EJABBERD_PID" microsocks:"$RIG_SOCKS_PID" \
      tinyproxy:"$RIG_HTTP_PROXY_PID" "the simulator:$KQVSIM_PID" ${client_pid:+"the client:$client_pid"} \
      ${xvfb_pid:+"the X server:$xvfb_pid"} ${output_pid:+"the writer of the client's output:$output_pid"}; do
    pid=${name##*:}
    running "$pid" && continue
    if [ "${name%:*}" = "the client" ]; then
      copy=$(client_copies)
      copy=${copy%%$'\n'*}
      if [ -n "$copy" ]; then
        echo "The client (pid $pid) ended; it runs on as pid $copy (it restarted itself): the run follows it."
        client_pid=$copy
        continue
      fi
    fi
    if [ "${name%:*}" = "the client" ]; then
      client_ended "$pid"
      return 0
    fi
    echo "${name%:*} (pid $pid) ended; the local service stops." >&2
    case "$name" in
      ejabberd:*) show_logs "$RIG_DIR/log/erl.out" "$RIG_DIR/log/ejabberd.log" ;;
      microsocks:*) show_logs "$RIG_DIR/log/microsocks.log" ;;
      tinyproxy:*) show_logs "$RIG_DIR/log/tinyproxy.log" ;;
      "the simulator:"*) show_logs "$KQVSIM_LOG" ;;
    esac
    return 0
  done
  return 1
}

# Says how the client <pid> ended; shows the end of its output unless it
# was closed. Only the run's own child has a status to tell: a copy the run
# followed is another's child.
client_ended() { # pid
  local status=""
  if [ "$1" = "$client_child" ]; then
    status=0
    wait "$client_child" 2>/dev/null || status=$?
    client_child=""
  fi
  if [ "$status" = 0 ]; then
    echo "The client (pid $1) was closed; the run stops."
    run_status=0
    return 0
  fi
  # The writer ends once the client's output has all been written.
  output_written
  if [ -z "$status" ]; then
    echo "The client (pid $1) ended; the local service stops." >&2
  elif [ "$status" -gt 128 ]; then
    echo "The client (pid $1) ended on signal $(kill -l "$status" 2>/dev/null || echo $((status - 128))); the local service stops." >&2
  else
    echo "The client (pid $1) ended with status $status; the local service stops." >&2
  fi
  show_logs "$run_logs/client-output.log"
}

# The client's standard output and error go to a FIFO in the run's folder
# (TESSAROVAL_CLIENT_OUTPUT in client.env, for a copy started by hand), read
# by a writer that keeps them in client-output.log: its newest 4 MiB and the
# 4 MiB before them (client-output.log.1) at most, whatever the client
# prints. The writer runs in a session of its own, as the client: a hangup
# of the terminal does not end it before the client. The run holds the FIFO
# open (output_fd) until the client has gone, so the writer does not end
# between a client and the copy it starts.
start_output_writer() { # fifo file
  local python=python3
  [ ! -x /usr/bin/python3 ] || python=/usr/bin/python3
  mkfifo -m 600 "$1"
  # Opened for reading and writing, which does not wait for a reader.
  exec {output_fd}<>"$1"
  setsid "$python" "$here/scripts/bounded_output.py" "$2" $((4 << 20)) <"$1" >/dev/null {output_fd}>&- &
  output_pid=$!
}

# Ends one process of the run: TERM, up to <tenths> tenths of a second for
# it to end, KILL then. It is reaped only once it has ended: a wait on one
# that outlives both would hold the run here.
end_process() { # pid tenths
  local _
  kill -TERM "$1" 2>/dev/null
  for _ in $(seq "$2"); do running "$1" || break; sleep 0.1; done
  running "$1" && kill -KILL "$1" 2>/dev/null
  for _ in $(seq 50); do running "$1" || break; sleep 0.1; done
  running "$1" || wait "$1" 2>/dev/null
  return 0
}

# Waits until the writer has written all the client's output (every copy of
# the client has closed the FIFO, and the run's end is closed): 5 s at most.
output_written() {
  local _
  [ -z "$output_fd" ] || exec {output_fd}>&-
  output_fd=""
  [ -n "$output_pid" ] || return 0
  for _ in $(seq 50); do running "$output_pid" || break; sleep 0.1; done
}

# Stops the writer once the client is gone: what it was given is written
# first (see output_written), TERM then.
stop_output_writer() {
  output_written
  [ -n "$output_pid" ] || return 0
  end_process "$output_pid" 50
  output_pid=""
}

# The client's own data (its settings hive and key in user/, its data
# folder with the contact list and the moderator in appdata/) is kept
# between runs in one folder, $XDG_DATA_HOME/tessaroval-run/client, whose
# copy the client works on; TESSAROVAL_FRESH=1 starts from the demo's
# moderator and contacts again.
client_data_place() {
  local data=${XDG_DATA_HOME:-}
  [[ $data == /* ]] || data=$HOME/.local/share
  client_kept="$data/tessaroval-run/client"
}

# Puts the kept data into the client's folder; fails when the client is to
# start afresh (nothing kept, TESSAROVAL_FRESH set, or the kept data unreadable).
restore_client_data() { # root
  if [ -n "${TESSAROVAL_FRESH:-}" ] && [ "$TESSAROVAL_FRESH" != 0 ]; then
    echo "TESSAROVAL_FRESH is set: the client starts afresh; this run's data replaces $client_kept when it stops."
    return 1
  fi
  [ -d "$client_kept" ] && [ ! -L "$client_kept" ] || return 1
  if (umask 077 && mkdir -p -- "$1" && cp -R -- "$client_kept/user" "$client_kept/appdata" "$1/"); then
    echo "The client starts with its settings and lists kept in $client_kept."
    return 0
  fi
  echo "The client's data kept in $client_kept could not be read: it starts afresh." >&2
  rm -rf -- "$1/user" "$1/appdata"
  return 1
}

# Keeps the client's data for the next run: copied into a new folder beside
# the kept one, which then takes its place whole.
keep_client_data() {
  [ -n "$client_root" ] && [ -d "$client_root/appdata" ] && [ -n "$client_kept" ] || return 0
  local base=${client_kept%/*} new=""
  if (umask 077 && mkdir -p -- "$base") && new=$(mktemp -d "$base/.client.XXXXXX") &&
      (umask 077 && cp -R -- "$client_root/appdata" "$new/" && mkdir -p -- "$new/user" &&
        { [ ! -d "$client_root/user" ] || cp -R -- "$client_root/user/." "$new/user/"; }); then
    rm -rf -- "$base/.client.old"
    if { [ ! -e "$client_kept" ] || mv -T -- "$client_kept" "$base/.client.old"; } &&
        mv -T -- "$new" "$client_kept"; then
      rm -rf -- "$base/.client.old"
      printf "The client's settings and lists are kept in %s for the next run.\n" "$client_kept" 2>/dev/null
      return 0
    fi
  fi
  echo "The client's settings and lists could not be kept in $base." >&2
  [ -z "$new" ] || rm -rf -- "$new"
  return 0
}

# Gives the client a folder of its own with what its installation would write:
# the machine-wide values naming its program and install folder, the
# company's name, copyright and web address (the About box), and the
# service's host (the name on the rig's certificate) and TLS port. Files are
# private to the user (0600), as the client writes its own.
write_client_install() { # root install-folder program host port [updates-url update-key-file]
  local root=$1 install=$2 program=$3 host=$4 port=$5 updates=${6:-} update_key=${7:-}
  quote() { local v=${1//\\/\\\\}; printf '"%s"' "${v//\"/\\\"}"; }
  (
    umask 077
    mkdir -p "$root/machine"
    {
      echo "TESSAROVAL REGISTRY 1"
      echo '[SOFTWARE\Tessaroval\Tessaroval]'
      echo "\"InstallPath\" = sz:$(quote "$install")"
      echo "\"AppExecName\" = sz:$(quote "$program")"
      echo '"AppName" = sz:"Tessaroval"'
      echo '"AppCompanyName" = sz:"Tessaroval Demo Company"'
      echo "\"AppCopyright\" = sz:\"Copyright (C) $(date +%Y) Tessaroval Demo Company\""
      echo '"AppCompanyURL" = sz:"https://www.example.com"'
      echo "\"SvrIp\" = sz:$(quote "$host")"
      printf '"DirectPort" = dword:%08x\n' "$port"
      # Through a SOCKS proxy the client asks for the service's SOCKS port: the
      # local service has one port for both.
      printf '"SocksPort" = dword:%08x\n' "$port"
      # The updater's address and the key its signature must verify against.
      [ -z "$updates" ] || echo "\"AppUpdatesURL\" = sz:$(quote "$updates")"
      [ -z "$update_key" ] || echo "\"UpdateKeyFile\" = sz:$(quote "$update_key")"
      echo "END"
    } > "$root/machine/machine.reg"
  )
}

# Gives the demo client a moderator set up with the simulator's moderator
# number and a contact list of the simulator's demo numbers (one that answers,
# one that rings out, one busy, one that fails), so that a conference can be
# held at once: select a party and press Start. Files 0600, as the client's.
write_demo_contacts() { # root
  local data=$1/appdata/Tessaroval
  (
    umask 077
    mkdir -p "$data"
    printf '%s\n' "NAME=Demo Moderator" "COMPANY=Demo" "WORK1=2125550100" "WORK1EXT=" "WORK2=" "WORK2EXT=" \
      "MOBILE=" "HOME=" "OTHER=" "OTHEREXT=" "DEF=1" > "$data/modinfo.cfg"
    local id=0 entry name number
    for entry in "Ann Answers:2125550101" "Rick Rings Out:2125550103" "Bea Busy:2125550104" "Fay Fails:2125550105"; do
      id=$((id + 1)) name=${entry%%:*} number=${entry#*:}
      printf '%s\r\n' "ID=$id" "CAT=DialPad" "NAME=$name" "WORK1=$number" "WORK1EXT=" "WORK2=" "WORK2EXT=" \
        "MOBILE=" "HOME=" "OTHER=" "OTHEREXT=" "DEF=1"
    done > "$data/grpitems.dat"
  )
}

# The client trusts a copy of the rig's CA in the run's folder, the run's
# user's own (0600): the original is in the rig's folder, which belongs to the
# rig's user when the run is root, so a rig server taken over could change
# what the client trusts.
# It is read once, from one descriptor opened without following a link and
# without blocking (a FIFO put in its place cannot hold the run), and only a
# regular file of at most 4 MiB is copied; the copy is a new file.
copy_rig_ca() { # rig-ca copy
  rig_python - "$1" "$2" <<'PY'
import errno, os, stat, sys
src, dst = sys.argv[1], sys.argv[2]
limit = 4 << 20
def refuse(why):
    sys.stderr.write("The rig's CA %s %s: the client gets no copy of it.\n" % (src, why))
    sys.exit(1)
try:
    fd = os.open(src, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
except OSError as e:
    refuse("is a symbolic link" if e.errno == errno.ELOOP else "cannot be opened (%s)" % e.strerror)
st = os.fstat(fd)
if not stat.S_ISREG(st.st_mode):
    refuse("is not a regular file")
if st.st_size > limit:
    refuse("is larger than 4 MiB")
data = b""
while len(data) <= limit:
    chunk = os.read(fd, limit + 1 - len(data))
    if not chunk:
        break
    data += chunk
if len(data) > limit:
    refuse("is larger than 4 MiB")
out = os.open(dst, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
view = memoryview(data)
while view:
    view = view[os.write(out, view):]
os.close(out)
PY
}

# A folder of its own below TESSAROVAL_RUN_LOGS (default build/run-logs) for
# this run's client logs, kept after the run; only the ten newest runs' are kept.
make_run_logs() {
  local base=${TESSAROVAL_RUN_LOGS:-$here/build/run-logs} old
  if ! mkdir -p -- "$base" 2>/dev/null ||
      ! run_logs=$(mktemp -d "$base/run-$(date +%Y%m%d-%H%M%S).XXXXXX" 2>/dev/null); then
    echo "The client's logs cannot be kept in $base (set TESSAROVAL_RUN_LOGS to a folder of yours);" \
      "they stay in the run's folder and go with it." >&2
    run_logs="$run_dir/logs"
    mkdir -m 700 "$run_logs"
  fi
  mkdir -m 700 "$run_logs/log"
  while read -r old; do
    [ -n "$old" ] && rm -rf -- "$base/$old"
  done < <(cd "$base" && ls -1dt run-????????-??????.?????? 2>/dev/null | tail -n +11)
}

# Starts a private X server (Xvfb) on a free display, its pid in xvfb_pid;
# sets DISPLAY to it.
start_xvfb() {
  local number_file="$run_dir/xvfb.display" number="" cookie
  # Only those holding the cookie (in the run's folder, 0700) reach the screen.
  export XAUTHORITY="$run_dir/xauthority"
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  printf 'ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n' "$cookie" |
    timeout 20 xauth -q -f "$XAUTHORITY" nmerge - 2>/dev/null || true
  if [ ! -s "$XAUTHORITY" ]; then
    echo "The private X server's cookie could not be written ($XAUTHORITY)." >&2
    return 1
  fi
  # In a session of its own, as the client: Ctrl-C and a hangup reach the
  # run, which stops it after the client.
  setsid Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" \
    >"$run_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # Bounded in real time, however slowly a loaded machine runs this loop.
  local deadline=$((SECONDS + 30))
  while (( SECONDS < deadline )); do
    # The file may not be there yet: the server's job opens it when it runs.
    number=$(head -n1 "$number_file" 2>/dev/null || true)
    [ -n "$number" ] && break
    running "$xvfb_pid" || break
    run_step sleep 0.1
  done
  if [ -z "$number" ]; then
    echo "The private X server did not start within 30 s:" >&2
    show_logs "$run_dir/xvfb.log"
    return 1
  fi
  export DISPLAY=":$number"
}

# Saves a screenshot of the private display once the client's window has
# painted (the client writes a line to TESSAROVAL_FIRST_PAINT_FD then). The
# picture is private (0600), as the client's files: it is taken into a new
# temporary file beside its place, which then replaces whatever is there.
# Every wait is a step (run_step): a signal's trap taken inside a timed
# "read" would be cut short when the read's time is up.
save_screenshot() { # paint-fd file client-pid
  local line="" _ check="$run_dir/screenshot.check"
  for _ in $(seq 60); do
    run_step --output "$check" timeout 1 head -n1 "/dev/fd/$1" || true
    read -r line <"$check" || true
    [ -z "$line" ] || break
    running "$3" || break
  done
  # The screen may lag the paint a moment: a blank picture is taken again.
  local blank=1
  if [ "$line" = painted ] &&
      screenshot_tmp=$(mktemp "$(dirname "$2")/.$(basename "$2").XXXXXX" 2>/dev/null); then
    for _ in $(seq 10); do
      run_step --output /dev/null import -window root "png:$screenshot_tmp" || break
      run_step --output "$check" convert "png:$screenshot_tmp" -format '%[fx:standard_deviation>0]' info: || true
      read -r line <"$check" || true
      if [ "$line" = 1 ]; then
        mv -fT -- "$screenshot_tmp" "$2" && blank=0
        break
      fi
      run_step sleep 0.2
    done
    rm -f -- "$screenshot_tmp"
    screenshot_tmp=""
  fi
  if [ "$blank" -eq 0 ]; then
    echo "Screenshot of the client's window: $2"
  else
    echo "No screenshot of the client's window (it did not paint within 60 s)." >&2
  fi
}

cmd_run() {
  [ $# -eq 0 ] || usage_error "run takes no arguments (got: $*)"
  echo "Preparing the local service: installing what is missing, building the simulator and the client..."
  install_deps
  # A simulator and a client named by KQVSIM_BIN and TESSAROVAL_BIN are used as
  # they are; otherwise the optimised ones are built (only they), configured
  # as the test command configures them, so that each reuses the other's objects.
  if [ -z "${KQVSIM_BIN:-}" ] || [ -z "${TESSAROVAL_BIN:-}" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target kqvsim tessaroval
    KQVSIM_BIN=${KQVSIM_BIN:-build/release/tools/kqvsim/kqvsim}
    TESSAROVAL_BIN=${TESSAROVAL_BIN:-build/release/console/tessaroval}
  fi
  export KQVSIM_BIN
  TESSAROVAL_BIN=$(readlink -f "$TESSAROVAL_BIN")
  client_bin=$TESSAROVAL_BIN
  client_bin_name=${client_bin##*/}

  # The traps come before the run's folder, which they remove; it is made
  # with the signals ignored (see start_dir in tests/rig/rig.sh).
  trap 'stop_run $?' EXIT
  trap 'stop_run 130 "Ctrl-C (SIGINT)"' INT
  trap 'stop_run 143 SIGTERM' TERM
  trap 'stop_run 129 SIGHUP' HUP
  run_dir=$(trap '' INT TERM HUP; exec mktemp -d "${TMPDIR:-/tmp}/tessaroval-run.XXXXXX")
  make_run_logs
  local env="$run_dir/rig.env"
  run_step bash tests/rig/rig.sh start "$env"
  # The service simulator plays the conference service for the demo account.
  # The update site's signing key and the public key the client trusts stay
  # in the run's folder, this user's: the simulator gets only signatures.
  run_step bash tools/kqvsim/sim.sh start "$env" tools/kqvsim/demo.conf "$run_dir/kqvsim.state"
  # shellcheck disable=SC1091
  . "$env"
  # shellcheck disable=SC1091
  . "$run_dir/kqvsim.state"
  client_ca="$run_dir/ca.pem"
  copy_rig_ca "$RIG_CA_FILE" "$client_ca"
  # Programs that run against the local service start here, in the
  # background; stop_run ends them first.
  client_root="$run_dir/client"
  write_client_install "$client_root" "$(dirname "$TESSAROVAL_BIN")" "$(basename "$TESSAROVAL_BIN")" \
    "$RIG_DOMAIN" "$RIG_TLS_PORT" "$KQVSIM_SITE/qvupdate.exe" "$KQVSIM_SITE_KEY"
  client_data_place
  restore_client_data "$client_root" || write_demo_contacts "$client_root"
  # Dial links ("qvc://<number>", as in mails) start this client: it hands the
  # number to the one running. The user's files it changes are saved first.
  url_handler=1
  bash scripts/install-url-handler.sh --saved "$run_dir/url-handler" "$TESSAROVAL_BIN" \
    TESSAROVAL_ROOT="$client_root" TESSAROVAL_CA_FILE="$client_ca" \
    ${TESSAROVAL_HEADLESS:+TESSAROVAL_HEADLESS="$TESSAROVAL_HEADLESS"}
  # Where the client shows: the user's display, a private one, or none.
  local shows screenshot="" paint_fd=""
  if [ -n "${TESSAROVAL_HEADLESS:-}" ] && [ "$TESSAROVAL_HEADLESS" != 0 ]; then
    shows="nowhere (TESSAROVAL_HEADLESS is set: its windows are headless)"
  elif [ -n "${DISPLAY:-}" ]; then
    shows="on your display $DISPLAY"
  else
    echo "There is no display (DISPLAY is not set): the client shows on a private X server."
    start_xvfb
    screenshot=${TESSAROVAL_SCREENSHOT:-$here/build/tessaroval-screen.png}
    mkdir -p "$(dirname "$screenshot")"
    rm -f -- "$screenshot"
    mkfifo "$run_dir/painted"
    exec {paint_fd}<>"$run_dir/painted"
    shows="on the private display $DISPLAY (Xvfb pid $xvfb_pid, its cookie in $XAUTHORITY); screenshot: $screenshot"
  fi
  # The client works in the logs folder, where the network library writes its
  # log (log/), and its output (with the library's trace) goes to a file
  # there, not to this terminal. It runs in a session of its own, as the
  # servers do: Ctrl-C or a hangup of the terminal reaches the run alone,
  # which then stops the client, rather than the client ending first as if it
  # had failed.
  (umask 077 && : > "$run_logs/client-output.log")
  local output="$run_dir/client-output"
  start_output_writer "$output" "$run_logs/client-output.log"
  client_last_bg=${!:-}
  client_starting=1
  (
    cd "$run_logs"
    exec setsid env TESSAROVAL_ROOT="$client_root" TESSAROVAL_CA_FILE="$client_ca" \
      ${paint_fd:+TESSAROVAL_FIRST_PAINT_FD=$paint_fd} "$TESSAROVAL_BIN" >>"$output" 2>&1 {output_fd}>&-
  ) &
  client_child=$!
  client_pid=$client_child
  # What a companion or host started by hand needs to reach this client, and
  # what a copy of the client started by hand needs to work as this one does:
  # its program, and the kept logs folder to work in.
  {
    printf 'export TESSAROVAL_ROOT=%q TESSAROVAL_CA_FILE=%q\n' "$client_root" "$client_ca"
    printf 'export TESSAROVAL_BIN=%q TESSAROVAL_KEPT_LOGS=%q TESSAROVAL_CLIENT_OUTPUT=%q\n' \
      "$TESSAROVAL_BIN" "$run_logs" "$output"
    if [ -n "${TESSAROVAL_HEADLESS:-}" ] && [ "$TESSAROVAL_HEADLESS" != 0 ]; then
      printf 'export TESSAROVAL_HEADLESS=%q\n' "$TESSAROVAL_HEADLESS"
    else
      printf 'export DISPLAY=%q\n' "$DISPLAY"
      [ -z "${XAUTHORITY:-}" ] || printf 'export XAUTHORITY=%q\n' "$XAUTHORITY"
    fi
  } > "$run_dir/client.env"

  cat <<MSG

The local service is running (Ctrl-C stops it):
  Jabber server   $RIG_HOST port $RIG_TLS_PORT (TLS, test CA $RIG_CA_FILE), port $RIG_PLAIN_PORT (plain)
  Jabber domain   $RIG_DOMAIN
  Trust its CA    export TESSAROVAL_CA_FILE=$client_ca   (a copy of the test CA, for the client's network library)
  Log in with     user id ${RIG_ACCOUNT_DEMO%%:*} (box "User ID / Email Address"), passcode ${RIG_ACCOUNT_DEMO#*:} (box "Conference ID + PIN")
  Test numbers    see tools/kqvsim/demo.conf (answer, ring out, busy, fail)
  Simulator log   $KQVSIM_LOG
  Update site     $KQVSIM_SITE/qvupdate.exe (signatures: $KQVSIM_SITE_KEY)
  SOCKS5 proxy    $RIG_HOST port $RIG_SOCKS_PORT (user $RIG_SOCKS_USER)
  HTTP proxy      $RIG_HOST port $RIG_HTTP_PROXY_PORT (user $RIG_HTTP_PROXY_USER)
  Proxy passwords RIG_SOCKS_PASS and RIG_HTTP_PROXY_PASS in $env
  Client          $TESSAROVAL_BIN (pid $client_pid), its files in $client_root
  Client log      $client_root/appdata/Tessaroval/KQV.LOG (and ERROR.LOG beside it)
  Kept logs       $run_logs: the client's output and the network library's log now;
                  its data folder (KQV.LOG, ERROR.LOG, TBSHOOT.LOG) is copied there when the run stops
  Its settings    . $run_dir/client.env   (in another terminal: the companions and hosts then reach it)
  Dial links      xdg-open qvc://<number> dials through it (handler: tessaroval-qvc.desktop)
  Its windows     $shows
MSG
  if [ -n "$paint_fd" ]; then
    save_screenshot "$paint_fd" "$screenshot" "$client_pid"
    exec {paint_fd}<&-
  fi
  until ended; do run_step sleep 1; done
  exit "$run_status"
}

case "${1:-}" in
  test) shift; cmd_test "$@" ;;
  run) shift; cmd_run "$@" ;;
  -h|--help) usage ;;
  "") usage_error "a command is needed" ;;
  *) usage_error "unknown command: $1" ;;
esac
