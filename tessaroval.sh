#!/usr/bin/env bash
# The project's two commands:
#   ./tessaroval.sh run    start the local service and the client against it
#   ./tessaroval.sh test   install what is missing, build (debug, sanitizers) and run every test
# Both install missing Debian packages first (as root, or through sudo).
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
cd "$here"

install_deps() {
  if [ "$(id -u)" -eq 0 ]; then bash scripts/deps.sh
  else sudo bash scripts/deps.sh
  fi
}

build() { # preset
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}

cmd_test() {
  install_deps
  local jobs; jobs=$(nproc)
  # Every parser of outside input is fuzzed for a while first (clang, libFuzzer).
  build_fuzzers
  if ctest --test-dir build/fuzz -N -L fuzz | grep -q '^Total Tests: [1-9]'; then
    ctest --test-dir build/fuzz -L fuzz -j "$jobs" --output-on-failure
  fi
  # The run command's optimised build: some warnings only show when optimising.
  build release
  build debug
  ctest --preset debug -j "$jobs" --timeout 600 "$@"
}

build_fuzzers() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target all_fuzzers
}

cmd_run() {
  install_deps
  build release
  local state; state=$(mktemp -d "${TMPDIR:-/tmp}/tessaroval-run.XXXXXX")
  local env="$state/rig.env"
  local sim_state="$state/kqvsim.state"
  stop() { # exit status
    # Runs to the end even when the terminal or a pipe reading our output is gone.
    trap '' INT TERM PIPE
    trap - EXIT
    set +e
    printf '\nStopping the local service...\n' 2>/dev/null
    bash tools/kqvsim/sim.sh stop "$env" tools/kqvsim/demo.conf "$sim_state" || true
    bash tests/rig/rig.sh stop "$env" || true
    rm -rf -- "$state"
    exit "$1"
  }
  trap 'stop 130' INT TERM HUP
  trap 'stop $?' EXIT
  bash tests/rig/rig.sh start "$env"
  # The service simulator plays the conference service for the demo account.
  KQVSIM_BIN=build/release/tools/kqvsim/kqvsim \
    bash tools/kqvsim/sim.sh start "$env" tools/kqvsim/demo.conf "$sim_state"
  # shellcheck disable=SC1090
  . "$env"
  # shellcheck disable=SC1090
  . "$sim_state"
  cat <<MSG

The local service is running (Ctrl-C stops it):
  Jabber server   $RIG_HOST port $RIG_TLS_PORT (TLS, test CA $RIG_CA_FILE), port $RIG_PLAIN_PORT (plain)
  Jabber domain   $RIG_DOMAIN
  Trust its CA    export TESSAROVAL_CA_FILE=$RIG_CA_FILE   (for the client's network library)
  Log in with     user id ${RIG_ACCOUNT_DEMO%%:*}, passcode ${RIG_ACCOUNT_DEMO#*:}
  Test numbers    see tools/kqvsim/demo.conf (answer, ring out, busy, fail)
  Simulator log   $KQVSIM_LOG
  SOCKS5 proxy    $RIG_HOST port $RIG_SOCKS_PORT (user $RIG_SOCKS_USER)
  HTTP proxy      $RIG_HOST port $RIG_HTTP_PROXY_PORT (user $RIG_HTTP_PROXY_USER)
MSG
  while kill -0 "$RIG_EJABBERD_PID" 2>/dev/null && kill -0 "$KQVSIM_PID" 2>/dev/null; do sleep 1; done
  echo "The Jabber server or the simulator ended; see the logs above."
}

case "${1:-}" in
  test) shift; cmd_test "$@" ;;
  run) shift; cmd_run "$@" ;;
  *) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
