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
