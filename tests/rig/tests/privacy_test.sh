#!/usr/bin/env bash
# The running rig (with its simulator) holds no root and shows no secret: no
# process of it runs as root, no command line on the machine carries the
# Erlang cookie or a proxy password, and its folder and env file are private.
set -euo pipefail
env_file=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$env_file" ] || fail "no rig described in $env_file"
# shellcheck disable=SC1090
. "$env_file"

perm() { stat -c %a "$1"; }
[ "$(perm "$RIG_DIR")" = 700 ] || fail "$RIG_DIR has mode $(perm "$RIG_DIR")"
[ "$(perm "$env_file")" = 600 ] || fail "$env_file has mode $(perm "$env_file")"
cookie="$RIG_DIR/home/.erlang.cookie"
[ "$(perm "$cookie")" = 400 ] || fail "$cookie has mode $(perm "$cookie")"
open=$(find "$RIG_DIR" -perm /077 -printf '%m %p\n')
[ -z "$open" ] || fail "open to others: $open"
! grep -qi cookie "$env_file" || fail "the env file names a cookie"

# The rig's processes: the sessions its servers lead, and whatever runs from
# inside its folder (the simulator's own copy).
rig_pids=()
sessions=" $RIG_EJABBERD_PID $RIG_SOCKS_PID $RIG_HTTP_PROXY_PID "
for proc in /proc/[0-9]*; do
  pid=${proc#/proc/}
  sid=$(sed 's/.*) //' "$proc/stat" 2>/dev/null | cut -d' ' -f4) || continue
  exe=$(readlink "$proc/exe" 2>/dev/null) || exe=""
  if [[ "$sessions" == *" $sid "* || "$exe" == "$RIG_DIR"/* ]]; then rig_pids+=("$pid"); fi
done
names=$(for pid in "${rig_pids[@]}"; do cat "/proc/$pid/comm" 2>/dev/null; done | sort -u | tr '\n' ' ')
for want in beam.smp microsocks tinyproxy kqvsim; do
  [[ " $names" == *" $want "* ]] || fail "no $want among the rig's processes ($names)"
done
for pid in "${rig_pids[@]}"; do
  uid=$(awk '/^Uid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || continue
  [ "$uid" != 0 ] || fail "$(cat "/proc/$pid/comm") (pid $pid) runs as root"
done

# The secrets are read from files, so that this test's own command lines hold none.
secrets=$(mktemp)
trap 'rm -f -- "$secrets"' EXIT
{ cat "$cookie"; echo "$RIG_SOCKS_PASS"; echo "$RIG_HTTP_PROXY_PASS"; } > "$secrets"
for proc in /proc/[0-9]*; do
  if { tr "\\0" " " < "$proc/cmdline"; } 2>/dev/null | grep -qFf "$secrets"; then
    fail "the command line of $(cat "$proc/comm") (pid ${proc#/proc/}) holds a secret"
  fi
done
echo "rig privacy checks passed (${#rig_pids[@]} processes: $names)"
