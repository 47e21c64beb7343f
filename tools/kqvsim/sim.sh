#!/usr/bin/env bash
# Starts and stops one service simulator (kqvsim) against a running test rig.
#
#   sim.sh start <rig-env> <config> <state-file>
#   sim.sh stop  <rig-env> <config> <state-file>
#
# start registers each account of <config> on the rig's Jabber server (its user,
# with the passcode as password; an existing user gets that password), writes
# RIG_ACCOUNT_<LABEL>=<user>:<passcode> and RIG_KQVSIM_CONF=<config> into
# <rig-env>, starts the simulator in a session of its own with its output in
# <state-file>.log, and returns once it has logged in. <state-file> holds its
# pid (KQVSIM_PID=...). stop ends that process by pid and removes <state-file>.
# The program is taken from $KQVSIM_BIN.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
rig="$here/../../tests/rig/rig.sh"

die() { echo "kqvsim: $*" >&2; exit 1; }

# Registers "label user passcode" lines in parallel (each registration starts an
# Erlang node, which takes about half a second).
register_accounts() { # env accounts
  local env=$1 label user pass pid failed=0 pids=()
  while read -r label user pass; do
    [ -n "$user" ] || continue
    (
      if ! out=$(bash "$rig" register "$env" "$user" "$pass" 2>&1); then
        case "$out" in
          *"already registered"*)
            bash "$rig" unregister "$env" "$user" >/dev/null && bash "$rig" register "$env" "$user" "$pass" >/dev/null ;;
          *) echo "$out" >&2; exit 1 ;;
        esac
      fi
    ) &
    pids+=($!)
  done <<<"$2"
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  return $failed
}

# Replaces the simulator's lines of the env file (written whole, then renamed).
update_env() { # env accounts config
  local env=$1 tmp="$1.kqvsim.$$"
  {
    awk 'NR == FNR { drop["RIG_ACCOUNT_" toupper($1)] = 1; next }
         { key = substr($0, 1, index($0, "=") - 1) }
         !(key in drop) && key != "RIG_KQVSIM_CONF"' <(printf '%s\n' "$2") "$env"
    awk 'NF == 3 { print "RIG_ACCOUNT_" toupper($1) "=" $2 ":" $3 }' <<<"$2"
    echo "RIG_KQVSIM_CONF=$3"
  } > "$tmp"
  mv -f "$tmp" "$env"
}

state_pid() { # state-file : the recorded pid, when it still is a kqvsim
  local pid
  pid=$(sed -n 's/^KQVSIM_PID=\([0-9][0-9]*\)$/\1/p' "$1" | head -n 1)
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = kqvsim ] && echo "$pid"
  return 0
}

running() { # pid : alive and not a zombie waiting to be reaped
  local st
  st=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
  [ -n "$st" ] && [ "$st" != Z ]
}

cmd_stop() { # state-file
  local state=$1 pid i
  [ -f "$state" ] || return 0
  pid=$(state_pid "$state")
  if [ -n "$pid" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 100); do
      running "$pid" || break
      sleep 0.05
    done
    running "$pid" && kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f -- "$state" "$state.ready"
}

cmd_start() { # env config state-file
  local env=$1 conf state=$3
  [ -f "$env" ] || die "no running rig described in $env"
  [ -f "$2" ] || die "no configuration $2"
  conf=$(readlink -f "$2")
  local bin=${KQVSIM_BIN:-}
  [ -n "$bin" ] && [ -x "$bin" ] || die "KQVSIM_BIN must name the kqvsim program"
  cmd_stop "$state"
  mkdir -p "$(dirname "$state")"

  local accounts
  accounts=$("$bin" --list-accounts "$conf") || die "cannot use the configuration $conf"
  register_accounts "$env" "$accounts" || die "cannot register the accounts of $conf"
  update_env "$env" "$accounts" "$conf"

  local log="$state.log" ready="$state.ready"
  rm -f -- "$ready"
  setsid "$bin" --rig-env "$env" --ready-file "$ready" "$conf" </dev/null >"$log" 2>&1 &
  local pid=$!
  printf 'KQVSIM_PID=%s\nKQVSIM_LOG=%s\n' "$pid" "$log" > "$state"

  local deadline=$((SECONDS + 30))
  while [ ! -f "$ready" ]; do
    if ! running "$pid"; then
      tail -n 20 "$log" >&2 || true
      rm -f -- "$state"
      die "the simulator ended before it logged in"
    fi
    if (( SECONDS >= deadline )); then
      tail -n 20 "$log" >&2 || true
      cmd_stop "$state"
      die "the simulator did not log in within 30 s"
    fi
    sleep 0.05
  done
  echo "kqvsim: logged in (pid $pid, log $log)"
}

case "${1:-}" in
  start) [ $# -eq 4 ] || die "usage: sim.sh start <rig-env> <config> <state-file>"; cmd_start "$2" "$3" "$4" ;;
  stop) [ $# -eq 4 ] || die "usage: sim.sh stop <rig-env> <config> <state-file>"; cmd_stop "$4" ;;
  *) die "usage: sim.sh start|stop <rig-env> <config> <state-file>" ;;
esac
