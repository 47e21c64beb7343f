#!/usr/bin/env bash
# What `tessaroval.sh run` gives its client and leaves behind:
#   run_demo_test.sh <kqvsim> <tessaroval> trust|restart|restart-exit|keep
# trust:   run as root, the key the client's updates must verify against, and
#          its folder, are the run's own (the rig's user can change neither,
#          nor read the signing key), the updater the site serves verifies
#          against it, the CA it trusts is a copy of the rig's that is the
#          run's own, and the client's files are 0600; then Ctrl-C.
# restart: the client restarts itself (a new copy with "-r" takes over, as
#          after a log-in elsewhere; started as the README says): the run
#          follows the new copy, which works and writes its output in the
#          kept logs folder, and stops it at SIGTERM; the client's logs are
#          kept (its output, with the network library's trace, never on the
#          terminal), and the user's mimeapps.list is as it was, with no
#          mimeinfo.cache left.
# restart-exit: as restart, then that copy, which the run did not start, is
#          closed (the desktop session's end closes it as File > Exit
#          does): the run says the client was closed and ends with status 0.
# keep:    the client's data is kept between runs: a contact added to its
#          list during one run, and the dated copy of the list the client
#          makes, are there at the next; with TESSAROVAL_FRESH=1 the client
#          starts from the demo's contacts again.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
root=$(cd "$here/../../.." && pwd)
kqvsim=$(readlink -f "$1") client=$(readlink -f "$2") how=$3
# shellcheck source=../rig_procs.sh
. "$here/../rig_procs.sh"
fail() {
  echo "FAIL ($how): $*" >&2
  [ -s "${out:-}" ] && sed 's/^/  run: /' "$out" >&2
  [ -s "${work:-}/copy.out" ] && sed 's/^/  restarted copy: /' "$work/copy.out" >&2
  exit 1
}

# shellcheck source=run_test_folder.sh
. "$here/run_test_folder.sh"
run_test_folder ktrundemo kill_copy
logs="$work/logs" copy_pid=""
# The copy the test restarts by hand is not below the run's folder.
kill_copy() { [ -z "$copy_pid" ] || kill -KILL "$copy_pid" 2>/dev/null || true; }

# The user's own dial-link defaults, which the run must leave as they were.
mkdir -p "$work/xdg-config"
printf '[Default Applications]\nx-scheme-handler/qvc=other.desktop\ntext/html=viewer.desktop\n' \
  > "$work/xdg-config/mimeapps.list"
cp -p "$work/xdg-config/mimeapps.list" "$work/mimeapps.before"

# Starts a run (VAR=value words go to its environment) and waits until the
# service is up; sets run_pid, run_dir, client_root, client_pid and kept.
start_run() { # [VAR=value...]
  rm -f -- "$out"   # an earlier run's output says nothing of this one
  TMPDIR=$tmp KQVSIM_BIN=$kqvsim TESSAROVAL_BIN=$client TESSAROVAL_HEADLESS=1 TESSAROVAL_RUN_LOGS=$logs \
    XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config" \
    setsid env --default-signal=INT "$@" "$root/tessaroval.sh" run </dev/null >"$out" 2>&1 &
  run_pid=$!

  local deadline=$((SECONDS + 240))
  # Each look of the waits reads the output in the shell and pauses without a
  # program (file_holds, rig_pause): a program a look steals CPU time from the
  # run on a loaded machine.
  until file_holds "$out" "The local service is running"; do
    kill -0 "$run_pid" 2>/dev/null || fail "run ended before the service was up"
    (( SECONDS < deadline )) || fail "the service was not up within 240 s"
    rig_pause 0.2
  done
  run_dir=$(dirname "$(ls "$tmp"/tessaroval-run.*/kqvsim.state)")
  client_root="$run_dir/client"
  # shellcheck disable=SC1091
  . "$run_dir/kqvsim.state"
  # shellcheck disable=SC1091
  . "$run_dir/rig.env"
  client_pid=$(sed -n 's/^  Client .*(pid \([0-9]*\)).*/\1/p' "$out")
  kept=$(sed -n 's/^  Kept logs *\([^:]*\):.*/\1/p' "$out")
  [ -n "$client_pid" ] && kill -0 "$client_pid" 2>/dev/null || fail "the client is not running"
  [[ "$kept" == "$logs"/run-* ]] && [ -d "$kept" ] || fail "the banner names no kept logs folder below $logs: $kept"
}

# Waits until the client has loaded its group list.
list_loaded() {
  local deadline=$((SECONDS + 120))
  until file_holds "$client_root/appdata/Tessaroval/KQV.LOG" "data archives"; do
    (( SECONDS < deadline )) || fail "the client did not load its group list within 120 s"
    rig_pause 0.2
  done
}

# Stops the run with SIGTERM; it must end with status 143.
stop_run() {
  kill -TERM "$run_pid"
  local status=0
  wait "$run_pid" || status=$?
  run_pid=""
  [ "$status" -eq 143 ] || fail "status $status, not 143"
}

if [ "$how" = keep ]; then
  list="appdata/Tessaroval/grpitems.dat"
  start_run
  list_loaded
  ! grep -q "NAME=Cy Lee" "$client_root/$list" || fail "the first run's list holds the contact already"
  printf '%s\r\n' "ID=9" "CAT=DialPad" "NAME=Cy Lee" "WORK1=2125550102" "WORK1EXT=" "WORK2=" "WORK2EXT=" \
    "MOBILE=" "HOME=" "OTHER=" "OTHEREXT=" "DEF=1" >> "$client_root/$list"
  copies=$(cd "$client_root/appdata/Tessaroval" && ls ./*.grpitems.dat) || fail "the client made no dated copy of its list"
  stop_run
  grep -q "The client's settings and lists are kept in $work/xdg-data/tessaroval-run/client" "$out" ||
    fail "the run did not say where the client's data is kept"
  [ "$(stat -c %a "$work/xdg-data/tessaroval-run/client")" = 700 ] || fail "the kept folder is not 0700"

  start_run
  grep -q "The client starts with its settings and lists kept in" "$out" || fail "the second run did not say it starts with the kept data"
  grep -q "NAME=Cy Lee" "$client_root/$list" || fail "the contact added in the first run is gone"
  for copy in $copies; do
    [ -f "$client_root/appdata/Tessaroval/$copy" ] || fail "the first run's $copy is gone"
  done
  grep -q '"SvrIp" = sz:"'"$RIG_DOMAIN"'"' "$client_root/machine/machine.reg" || fail "the installation values were not written afresh"
  list_loaded
  stop_run

  start_run TESSAROVAL_FRESH=1
  grep -q "TESSAROVAL_FRESH is set: the client starts afresh" "$out" || fail "the fresh run did not say so"
  ! grep -q "NAME=Cy Lee" "$client_root/$list" || fail "a fresh start kept the contact"
  grep -q "NAME=Ann Answers" "$client_root/$list" || fail "a fresh start has not the demo's contacts"
  stop_run
  ! grep -q "NAME=Cy Lee" "$work/xdg-data/tessaroval-run/client/$list" || fail "the fresh run's data did not replace the kept data"
  [ -z "$(ls -A "$tmp")" ] || fail "left in TMPDIR: $(ls -A "$tmp")"
  echo "run ($how) passed"
  exit 0
fi

start_run

case "$how" in
  trust)
    key=$(sed -n 's/^"UpdateKeyFile" = sz:"\(.*\)"$/\1/p' "$client_root/machine/machine.reg")
    [ -f "$key" ] || fail "UpdateKeyFile names no file: $key"
    [ "$(stat -c %u "$key")" = "$(id -u)" ] || fail "$key belongs to uid $(stat -c %u "$key"), not the run's"
    [ "$(stat -c %u "$(dirname "$key")")" = "$(id -u)" ] || fail "$(dirname "$key") is not the run's own"
    if [ "$(id -u)" -eq 0 ]; then
      read -r uid gid <<<"$(rig_ids)"
      as_rig=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --)
      for target in "$key" "$(dirname "$key")"; do
        ! "${as_rig[@]}" test -w "$target" || fail "the rig's user may change $target"
      done
      ! "${as_rig[@]}" test -r "$run_dir/kqvsim.state.key" || fail "the rig's user may read the signing key"
    else
      echo "not root: the rig runs as this user, so only the key's owner is checked"
    fi
    [ -z "$(grep -rl "PRIVATE KEY" "$KQVSIM_DIR" 2>/dev/null)" ] || fail "the simulator's folder holds a private key"
    curl -sfS --cacert "$RIG_CA_FILE" -o "$work/updater" "$KQVSIM_SITE/qvupdate.exe" || fail "no updater served"
    curl -sfS --cacert "$RIG_CA_FILE" -o "$work/updater.sig" "$KQVSIM_SITE/qvupdate.exe.sig" || fail "no signature"
    openssl dgst -sha256 -verify "$key" -signature "$work/updater.sig" "$work/updater" >/dev/null ||
      fail "the served updater does not verify against $key"
    # The CA the client trusts (in its environment and in the settings line
    # for companions) is a copy of the rig's that is the run's own, outside
    # the rig's folder.
    deadline=$((SECONDS + 60))
    until [ "$(readlink "/proc/$client_pid/exe")" = "$client" ]; do
      (( SECONDS < deadline )) || fail "the client's program did not start within 60 s"
      rig_pause 0.1
    done
    ca=$(tr '\0' '\n' < "/proc/$client_pid/environ" | sed -n 's/^TESSAROVAL_CA_FILE=//p')
    # shellcheck disable=SC1091
    settings_ca=$(. "$run_dir/client.env" && echo "$TESSAROVAL_CA_FILE")
    [ "$settings_ca" = "$ca" ] || fail "the settings line trusts $settings_ca, the client $ca"
    [ -f "$ca" ] && [ ! -L "$ca" ] || fail "the client's CA $ca is not a regular file"
    [ "$(stat -c %u:%a "$ca")" = "$(id -u):600" ] || fail "the client's CA has owner:mode $(stat -c %u:%a "$ca")"
    [[ "$ca" != "$RIG_DIR"/* ]] || fail "the client's CA $ca is in the rig's folder"
    cmp -s "$ca" "$RIG_CA_FILE" || fail "the client's CA is not the rig's"
    for file in machine/machine.reg appdata/Tessaroval/modinfo.cfg appdata/Tessaroval/grpitems.dat; do
      [ "$(stat -c %a "$client_root/$file")" = 600 ] || fail "$file has mode $(stat -c %a "$client_root/$file")"
    done
    kill -INT -- "-$run_pid"
    ;;
  restart|restart-exit)
    # Once the client is up (its group list loaded), as it restarts itself:
    # a new copy, started as the README's companion steps start it (the
    # run's settings line sourced, then its step with "-r"), that closes the
    # running one and takes over.
    list_loaded
    step=$(grep -m1 -E '^    .* -r( |$)' "$root/README.md") || fail "the README has no step that restarts the client"
    # shellcheck disable=SC1091
    (. "$run_dir/client.env" && cd "$root" && eval "$step" && echo "$!" > "$work/copy.pid") >"$work/copy.out" 2>&1
    copy_pid=$(cat "$work/copy.pid")
    deadline=$((SECONDS + 120))
    until file_holds "$out" "The client (pid $client_pid) ended; a new copy of it runs as pid $copy_pid"; do
      file_holds "$out" "local service stops" && fail "the run stopped when its client restarted"
      (( SECONDS < deadline )) || fail "the run did not follow the restarted client within 120 s"
      rig_pause 0.2
    done
    kill -0 "$run_pid" 2>/dev/null || fail "the run ended"
    running "$KQVSIM_PID" || fail "the simulator ended"
    # The new copy works in the kept logs folder, its output going to the
    # run's writer of client-output.log there.
    [ "$(readlink "/proc/$copy_pid/cwd")" = "$kept" ] || fail "the new copy works in $(readlink "/proc/$copy_pid/cwd")"
    [ "$(readlink "/proc/$copy_pid/fd/1")" = "$run_dir/client-output" ] &&
      [ "$(readlink "/proc/$copy_pid/fd/2")" = "$run_dir/client-output" ] ||
      fail "the new copy's output goes to $(readlink "/proc/$copy_pid/fd/1") and $(readlink "/proc/$copy_pid/fd/2")"
    if [ "$how" = restart ]; then kill -TERM "$run_pid"; else kill -TERM "$copy_pid"; fi
    ;;
  *) fail "unknown case" ;;
esac

status=0
wait "$run_pid" || status=$?
case "$how" in
  trust) [ "$status" -eq 130 ] || fail "status $status, not 130" ;;
  restart) [ "$status" -eq 143 ] || fail "status $status, not 143" ;;
  restart-exit)
    [ "$status" -eq 0 ] || fail "status $status, not 0"
    grep -qxF "The client (pid $copy_pid) was closed; the run stops." "$out" ||
      fail "the run did not say the restarted client was closed"
    ! grep -q "^--- last lines of\|ended; the local service stops" "$out" || fail "a closed client was reported as ended" ;;
esac
run_pid=""
[ -z "$(ls -A "$tmp")" ] || fail "left in TMPDIR: $(ls -A "$tmp")"

if [ "$how" = restart ] || [ "$how" = restart-exit ]; then
  ! running "$copy_pid" || fail "the restarted client (pid $copy_pid) was left running"
  copy_pid=""
  [ -s "$kept/data/KQV.LOG" ] || fail "the client's KQV.LOG was not kept in $kept/data"
  grep -q "Primary instance reassigned" "$kept/data/KQV.LOG" || fail "KQV.LOG does not show the restart"
  [ -s "$kept/client-output.log" ] || fail "the client's output was not kept"
  grep -q "The client's logs are kept in $kept" "$out" || fail "the end does not say where the logs are"
  ! grep -q "activate<<\|reactor svc()\|Tessaroval Desktop (" "$out" || fail "the client's output reached the terminal"
  cmp -s "$work/mimeapps.before" "$work/xdg-config/mimeapps.list" || fail "mimeapps.list was not put back"
  # Only the client's kept data stays in the data folder.
  left=$(cd "$work/xdg-data" && find . -mindepth 1 -not -path './tessaroval-run' -not -path './tessaroval-run/*')
  [ -z "$left" ] || fail "left in the data folder: $left"
fi
echo "run ($how) passed"
