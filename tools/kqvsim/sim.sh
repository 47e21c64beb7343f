#!/usr/bin/env bash
# Starts and stops one service simulator (kqvsim) against a running test rig.
#
#   sim.sh start <rig-env> <config> <state-file>
#   sim.sh run   <rig-env> <config> <state-file>
#   sim.sh stop  <rig-env> <config> <state-file>
#
# start registers each account of <config> on the rig's Jabber server (its user,
# with the passcode as password; an existing user gets that password), writes
# RIG_ACCOUNT_<LABEL>=<user>:<passcode> and RIG_KQVSIM_CONF=<config> into
# <rig-env>, starts the simulator in a session of its own with its output in
# <state-file>.log, and returns once it has logged in. <state-file> holds its
# pid (KQVSIM_PID=...) and, once it has logged in, KQVSIM_READY=1. stop ends
# that process by pid and removes <state-file>. The program is taken from
# $KQVSIM_BIN.
#
# run starts it as start does, then stays until the simulator ends, as its
# parent: the simulator gets a parent-death signal, so that it ends when this
# script ends, however that ends (the run command's supervisor gives this
# script one in turn, so that nothing of the simulator outlives a run killed
# outright).
#
# A configuration with a [site] or [callrequest] section also gets the HTTPS
# site (the update site and the call-request endpoint /kelmodial): the
# files of tools/kqvsim/site are copied into the simulator's folder, the site
# uses the rig's localhost certificate, and once it runs start writes
# RIG_KQVSIM_SITE=https://localhost:<port> and RIG_KQVSIM_SITE_KEY=<public key
# file> into <rig-env> (and KQVSIM_SITE, KQVSIM_SITE_KEY into <state-file>).
#
# The signing key pair (ECDSA P-256) belongs to whoever runs start, not to the
# simulator's user: it is made beside <state-file> (<state-file>.key, and the
# public key that clients trust, <state-file>.pub), the site's files are
# signed there, and the simulator gets only the signatures. So a simulator
# (or any process of the rig's user) can serve nothing that verifies but the
# files this script signed, and cannot change the key that clients trust.
#
# The simulator runs as the rig's servers do (see tests/rig/rig_procs.sh), from
# a private folder inside the rig's folder that holds its copies of the
# program, the configuration and the rig env file, so that it needs no access
# to the build or source folders.
set -euo pipefail
umask 077
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
rig="$here/../../tests/rig/rig.sh"
# shellcheck source=../../tests/rig/rig_procs.sh
. "$here/../../tests/rig/rig_procs.sh"

die() { echo "kqvsim: $*" >&2; exit 1; }

# Registers "label user passcode" lines, all through one Erlang node (each
# node takes a second or more to start); an account left from an earlier
# start is made anew. The passcodes go through a pipe, never a command line.
register_accounts() { # env accounts
  awk 'NF == 3 { print $2, $3 }' <<<"$2" | bash "$rig" register-all "$1"
}

# Replaces the simulator's lines of the env file (written whole, then renamed).
update_env() { # env accounts config
  local env=$1 tmp="$1.kqvsim.$$"
  {
    awk 'NR == FNR { drop["RIG_ACCOUNT_" toupper($1)] = 1; next }
         { key = substr($0, 1, index($0, "=") - 1) }
         !(key in drop) && key != "RIG_KQVSIM_CONF" && key != "RIG_KQVSIM_SITE" &&
         key != "RIG_KQVSIM_SITE_KEY"' <(printf '%s\n' "$2") "$env"
    awk 'NF == 3 { print "RIG_ACCOUNT_" toupper($1) "=" $2 ":" $3 }' <<<"$2"
    echo "RIG_KQVSIM_CONF=$3"
  } > "$tmp"
  mv -f "$tmp" "$env"
}

# A [site] or [callrequest] section in the configuration: both are served by
# the HTTPS site.
has_site() { # config
  grep -Eq '^[[:space:]]*\[[[:space:]]*(site|callrequest)[[:space:]]*\][[:space:]]*$' "$1"
}

# The site's signing key pair, made by the one running this script (umask
# 077: both 0600) beside the state file, and the signatures of the site's
# files in <state-file>.sig.
sign_site() { # bin config state-file
  local state=$3
  rm -f -- "$state.key" "$state.pub" "$state.sig"
  openssl ecparam -name prime256v1 -genkey -noout -out "$state.key" 2>/dev/null ||
    die "cannot make the update site's signing key"
  openssl pkey -in "$state.key" -pubout -out "$state.pub" 2>/dev/null ||
    die "cannot write the update site's public key"
  "$1" --sign-site "$state.key" --site-folder "$here/site" "$2" > "$state.sig" ||
    die "cannot sign the update site's files"
}

# The site's files and their signatures, copied into the simulator's folder
# by the simulator's user (RIG_AS is set).
make_site() { # dir state-file
  local dir=$1 f
  "${RIG_AS[@]}" mkdir -m 700 "$dir/site"
  for f in "$here"/site/*; do
    [ -f "$f" ] || continue
    # shellcheck disable=SC2016,SC2094
    "${RIG_AS[@]}" sh -c 'cat > "$1"' sh "$dir/site/$(basename "$f")" < "$f"
  done
  # shellcheck disable=SC2016
  "${RIG_AS[@]}" sh -c 'cat > "$1"' sh "$dir/site.sig" < "$2.sig"
}

state_value() { # state-file key
  sed -n "s/^$2=//p" "$1" | head -n 1
}

state_pid() { # state-file : the recorded pid, when it still is a kqvsim
  local pid
  pid=$(state_value "$1" KQVSIM_PID)
  [[ "$pid" =~ ^[0-9]+$ ]] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = kqvsim ] && echo "$pid"
  return 0
}

cmd_stop() { # state-file
  local state=$1 dir
  [ -f "$state" ] || return 0
  stop_pids "$(state_pid "$state")"
  dir=$(state_value "$state" KQVSIM_DIR)
  case "$dir" in */kqvsim.??????) rm -rf -- "$dir" ;; esac
  rm -f -- "$state" "$state.key" "$state.pub" "$state.sig"
}

# A start that fails or is interrupted ends whatever it started.
start_failed() { # state-file
  trap - EXIT
  trap '' INT TERM HUP
  local pids; pids=$(jobs -p)
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -TERM $pids 2>/dev/null || true
  cmd_stop "$1"
}

cmd_start() { # env config state-file attached(0|1)
  local env=$1 conf state=$3 attached=$4
  [ -f "$env" ] || die "no running rig described in $env"
  [ -f "$2" ] || die "no configuration $2"
  conf=$(readlink -f "$2")
  local bin=${KQVSIM_BIN:-}
  [ -n "$bin" ] && [ -x "$bin" ] || die "KQVSIM_BIN must name the kqvsim program"
  cmd_stop "$state"
  mkdir -p "$(dirname "$state")"
  # Clients are told where the public key is: an absolute path.
  state="$(cd "$(dirname "$state")" && pwd)/$(basename "$state")"
  # shellcheck disable=SC2064
  trap "start_failed '$state'" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP

  local accounts
  accounts=$("$bin" --list-accounts "$conf") || die "cannot use the configuration $conf"
  register_accounts "$env" "$accounts" || die "cannot register the accounts of $conf"
  update_env "$env" "$accounts" "$conf"

  local rig_dir dir
  rig_dir=$(sed -n 's/^RIG_DIR=//p' "$env")
  [ -d "$rig_dir" ] || die "no rig folder in $env"
  rig_as "$rig_dir/home"
  dir=$("${RIG_AS[@]}" mktemp -d "$rig_dir/kqvsim.XXXXXX") || die "cannot make the simulator's folder"
  local log="$state.log"
  printf 'KQVSIM_DIR=%s\nKQVSIM_LOG=%s\n' "$dir" "$log" > "$state"
  local site_args=() port=""
  if has_site "$conf"; then
    sign_site "$bin" "$conf" "$state"
    make_site "$dir" "$state"
    site_args=(--site-folder "$dir/site" --site-signatures "$dir/site.sig" --site-cert "$rig_dir/server.pem"
      --site-port-file "$dir/site-port")
  fi
  # The copies are written by the simulator's user; root only reads the originals.
  # shellcheck disable=SC2016
  "${RIG_AS[@]}" sh -c 'cat > "$1" && chmod 700 "$1"' sh "$dir/kqvsim" < "$bin"
  # shellcheck disable=SC2016
  "${RIG_AS[@]}" sh -c 'cat > "$1"' sh "$dir/config" < "$conf"
  # shellcheck disable=SC2016
  "${RIG_AS[@]}" sh -c 'cat > "$1"' sh "$dir/rig.env" < "$env"

  [ "$attached" -eq 0 ] || rig_as "$rig_dir/home" KILL
  setsid "${RIG_AS[@]}" "$dir/kqvsim" --rig-env "$dir/rig.env" --ready-file "$dir/ready" \
    ${site_args[@]+"${site_args[@]}"} "$dir/config" \
    </dev/null >"$log" 2>&1 &
  local pid=$!
  echo "KQVSIM_PID=$pid" >> "$state"

  local deadline=$((SECONDS + 30))
  while [ ! -f "$dir/ready" ]; do
    if ! running "$pid"; then
      show_logs "$log"
      die "the simulator ended before it logged in"
    fi
    if (( SECONDS >= deadline )); then
      show_logs "$log"
      die "the simulator did not log in within 30 s"
    fi
    rig_pause 0.05
  done
  if [ ${#site_args[@]} -gt 0 ]; then
    port=$(cat "$dir/site-port" 2>/dev/null) || true
    [[ "$port" =~ ^[0-9]+$ ]] || die "the update site did not say its port"
    printf 'KQVSIM_SITE=https://localhost:%s\nKQVSIM_SITE_KEY=%s\n' "$port" "$state.pub" >> "$state"
    local tmp="$env.kqvsim.$$"
    { cat "$env"; printf 'RIG_KQVSIM_SITE=https://localhost:%s\nRIG_KQVSIM_SITE_KEY=%s\n' "$port" "$state.pub"; } > "$tmp"
    mv -f "$tmp" "$env"
  fi
  echo "KQVSIM_READY=1" >> "$state"
  trap - EXIT INT TERM HUP
  echo "kqvsim: logged in (pid $pid, log $log)${port:+, update site on https://localhost:$port}"
  if [ "$attached" -eq 1 ]; then
    # The caller tells how the simulator ended: the shell's own note of a
    # killed job would only repeat it.
    exec 2>/dev/null
    local status=0
    wait "$pid" || status=$?
    exit "$status"
  fi
}

case "${1:-}" in
  start) [ $# -eq 4 ] || die "usage: sim.sh start <rig-env> <config> <state-file>"; cmd_start "$2" "$3" "$4" 0 ;;
  run) [ $# -eq 4 ] || die "usage: sim.sh run <rig-env> <config> <state-file>"; cmd_start "$2" "$3" "$4" 1 ;;
  stop) [ $# -eq 4 ] || die "usage: sim.sh stop <rig-env> <config> <state-file>"; cmd_stop "$4" ;;
  *) die "usage: sim.sh start|run|stop <rig-env> <config> <state-file>" ;;
esac
