# The run command's tests: each works in a folder of its own below TMPDIR
# ($work, with $tmp and the run's output $out), and, interrupted or failed,
# still leaves nothing: the run it started ($run_pid) is asked to stop (its
# own cleanup ends the servers it started), then whatever still works in its
# folder is stopped. Sourced after rig_procs.sh.

# Makes the folder and sets the traps; <extra> (a command) runs after the
# run has stopped and before what is left is stopped.
run_test_folder() { # prefix [extra]
  run_test_extra=${2:-}
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  tmp="$work/tmp" out="$work/out"
  mkdir "$tmp"
  chmod 711 "$work"   # the rig's user reaches its folder below TMPDIR
  run_pid=""
  trap run_test_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}

run_test_cleanup() {
  trap '' INT TERM HUP
  if [ -n "$run_pid" ]; then
    kill -TERM "$run_pid" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$run_pid" 2>/dev/null || break; rig_pause 0.1; done
    kill -KILL -- "-$run_pid" 2>/dev/null || true
  fi
  [ -z "$run_test_extra" ] || $run_test_extra
  stop_procs_below "$work"
  rm -rf -- "$work"
}

# Fails unless the run (ended) left nothing: no process of its session, none
# working in the test's folder or naming it (the private X server's cookie,
# the client's folder, its output's writer), nothing in TMPDIR, no dial-link
# handler.
expect_nothing_left() {
  local left pid proc
  left=$(ps -o pid=,args= -s "$run_pid" | grep -v ' <defunct>$' || true)
  [ -z "$left" ] || fail "processes of the run remain: $left"
  for pid in $(procs_below "$work"); do
    fail "$(cat "/proc/$pid/comm") (pid $pid) still works in $(readlink "/proc/$pid/cwd")"
  done
  for proc in /proc/[0-9]*; do
    [ "${proc#/proc/}" != $$ ] && running "${proc#/proc/}" || continue
    if grep -qaF "$work/" "$proc/cmdline" "$proc/environ" 2>/dev/null; then
      fail "$(cat "$proc/comm" 2>/dev/null) (pid ${proc#/proc/}) of the run is left: $(tr '\0' ' ' < "$proc/cmdline" 2>/dev/null)"
    fi
  done
  [ -z "$(ls -A "$tmp")" ] || fail "left in TMPDIR: $(ls -A "$tmp")"
  [ ! -e "$work/xdg-data/applications/tessaroval-qvc.desktop" ] || fail "the qvc: link handler was left"
}
