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

# Waits (two minutes at most) until <test> holds, the run ($run_pid) still
# running; fails (fail) otherwise.
wait_for() { # what test...
  local what=$1 deadline=$((SECONDS + 120))
  shift
  until "$@"; do
    kill -0 "$run_pid" 2>/dev/null || fail "the run ended before $what"
    (( SECONDS < deadline )) || fail "no $what within 120 s"
    rig_pause 0.01
  done
}

# The run's processes that still run, one "what (pid N) ..." line each:
# those of its session, those working in the test's folder and those naming
# it (the private X server's cookie, the client's folder, its output's
# writer). Read by the shell itself: this looks at every process of the
# machine, and a program for each look takes minutes on a loaded one.
run_processes() {
  local left pid proc vars args comm
  left=$(ps -o pid=,args= -s "$run_pid" | grep -v ' <defunct>$' || true)
  [ -z "$left" ] || echo "of the run's session: $left"
  for pid in $(procs_below "$work"); do
    comm=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
    echo "$comm (pid $pid) works in $(readlink "/proc/$pid/cwd")"
  done
  for proc in /proc/[0-9]*; do
    [ "${proc#/proc/}" != $$ ] || continue
    mapfile -d '' args 2>/dev/null < "$proc/cmdline" || continue
    mapfile -d '' vars 2>/dev/null < "$proc/environ" || vars=()
    [[ "${args[*]} ${vars[*]}" == *"$work/"* ]] && running "${proc#/proc/}" || continue
    echo "$(cat "$proc/comm" 2>/dev/null) (pid ${proc#/proc/}) names the run's folder: ${args[*]}"
  done
  return 0
}

# Fails unless the run (ended) left nothing: no process (run_processes),
# nothing in TMPDIR, no dial-link handler.
expect_nothing_left() {
  local left
  left=$(run_processes)
  [ -z "$left" ] || fail "processes of the run are left: $left"
  [ -z "$(ls -A "$tmp")" ] || fail "left in TMPDIR: $(ls -A "$tmp")"
  [ ! -e "$work/xdg-data/applications/tessaroval-qvc.desktop" ] || fail "the qvc: link handler was left"
}
