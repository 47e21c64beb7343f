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

# --- long steps ------------------------------------------------------------

# A long step (a build, the tests) runs in a session of its own, so that this
# script's traps run at once when a signal comes (bash runs a trap only once
# its foreground command has ended) and can end the whole step: end_step. Its
# leader, a shell, has a parent-death signal: should this script end without
# its traps (SIGKILL), the leader ends every process of the step's session.
# No step outlives the command, printing after the prompt. The step itself
# takes SIGINT and SIGQUIT as usual (a shell's background command would
# ignore them), as the tests expect of the programs they start.
step_pid=""
run_step() { # command...
  # shellcheck disable=SC2016
  setsid setpriv --pdeathsig TERM -- bash -c \
    'trap "trap - TERM; pkill -TERM -s 0" TERM; env --default-signal=INT,QUIT "$@" & wait $!' step "$@" &
  step_pid=$!
  local status=0
  wait "$step_pid" || status=$?
  step_pid=""
  return "$status"
}

# Ends the step under way, if any: TERM to every process of its session,
# KILL to what is left after 10 s.
end_step() {
  [ -n "$step_pid" ] || return 0
  stop_pids "$step_pid"
  step_pid=""
}

# --- test ---------------------------------------------------------------

# The test run's temporary folder: every rig of the run (the tests' shared one
# and those the run command's own tests start) lives below it, so that an
# interrupted run can stop what its tests started before they could.
test_tmp=""

stop_test() { # exit status
  trap '' INT TERM HUP PIPE
  trap - EXIT
  set +e
  end_step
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
  run_step bash scripts/check_format.sh
  # Every parser of outside input is fuzzed for a while first (clang, libFuzzer):
  # each target for 20 s on 8 cores or more, for less on fewer (5 s on 2), so
  # that the stage takes about the same time on any machine.
  local fuzz_seconds=$(( jobs >= 8 ? 20 : (jobs * 20 + 7) / 8 ))
  [ "$fuzz_seconds" -ge 5 ] || fuzz_seconds=5
  run_step cmake --preset fuzz -DKT_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
  run_step cmake --build --preset fuzz --target all_fuzzers
  if ctest --test-dir build/fuzz -N -L fuzz | grep -q '^Total Tests: [1-9]'; then
    run_step ctest --test-dir build/fuzz -L fuzz -j "$jobs" --output-on-failure
  fi
  # The tests run on the sanitized build, which compiles every target with
  # g++ (the fuzz stage's are clang's), the benchmarks too, to keep them
  # building (they are measured optimised, by hand: see the README).
  run_step cmake --preset debug >/dev/null
  run_step cmake --build --preset debug --target all all_benchmarks
  # Programs the tests start stay headless; the display's own tests say otherwise.
  export TESSAROVAL_HEADLESS=1
  # Many tests mostly wait (for servers, other processes, the display): two
  # more than the cores keep the processors busy.
  run_step ctest --preset debug -j "$((jobs + 2))" --timeout 600 "$@"
}

# --- run ----------------------------------------------------------------

# Builds what the run needs, then hands over to the run's supervisor
# (scripts/run_supervisor.py), which starts the local service and the client,
# watches them and stops everything it started, however the run ends.
# A signal during the build ends the build with the run.
stop_build() { # exit status
  trap '' INT TERM HUP
  end_step
  exit "$1"
}

cmd_run() {
  [ $# -eq 0 ] || usage_error "run takes no arguments (got: $*)"
  echo "Preparing the local service: installing what is missing, building the simulator and the client..."
  install_deps
  # A simulator and a client named by KQVSIM_BIN and TESSAROVAL_BIN are used as
  # they are; otherwise the optimised ones are built (only they), configured
  # as the test command configures them, so that each reuses the other's objects.
  if [ -z "${KQVSIM_BIN:-}" ] || [ -z "${TESSAROVAL_BIN:-}" ]; then
    trap 'stop_build 130' INT
    trap 'stop_build 143' TERM
    trap 'stop_build 129' HUP
    run_step cmake --preset release >/dev/null
    run_step cmake --build --preset release --target kqvsim tessaroval
    trap - INT TERM HUP
    KQVSIM_BIN=${KQVSIM_BIN:-build/release/tools/kqvsim/kqvsim}
    TESSAROVAL_BIN=${TESSAROVAL_BIN:-build/release/console/tessaroval}
  fi
  KQVSIM_BIN=$(readlink -f "$KQVSIM_BIN")
  TESSAROVAL_BIN=$(readlink -f "$TESSAROVAL_BIN")
  export KQVSIM_BIN TESSAROVAL_BIN
  local python=python3
  [ ! -x /usr/bin/python3 ] || python=/usr/bin/python3
  exec "$python" scripts/run_supervisor.py
}

case "${1:-}" in
  test) shift; cmd_test "$@" ;;
  run) shift; cmd_run "$@" ;;
  -h|--help) usage ;;
  "") usage_error "a command is needed" ;;
  *) usage_error "unknown command: $1" ;;
esac
