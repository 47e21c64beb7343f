#!/usr/bin/env bash
# The two commands' usage, and the install step's need for root only when
# something is missing.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
root=$(cd "$here/../../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=../rig_procs.sh
. "$root/tests/rig/rig_procs.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/ktcommands.XXXXXX")
# The processes of a long step below (marked by LONG_STEP=$work in their
# environment) that still run, as "pid command" lines; read by the shell
# itself, as this looks at every process of the machine.
step_left() {
  local proc vars args
  for proc in /proc/[0-9]*; do
    [ "${proc#/proc/}" != $$ ] || continue
    mapfile -d '' vars 2>/dev/null < "$proc/environ" || continue
    [[ " ${vars[*]} " == *" LONG_STEP=$work "* ]] && running "${proc#/proc/}" || continue
    mapfile -d '' args 2>/dev/null < "$proc/cmdline" || true
    echo "${proc#/proc/} ${args[*]}"
  done
  return 0
}
end_left() {
  local pid
  for pid in $(step_left | cut -d' ' -f1); do kill -KILL "$pid" 2>/dev/null || true; done
}
trap 'end_left; rm -rf -- "$work"' EXIT

# --- usage: arguments, exit status, first line of the message ---
check_usage() { # expected-status expected-text args...
  local want=$1 text=$2 status=0; shift 2
  "$root/tessaroval.sh" "$@" >"$work/usage.out" 2>&1 </dev/null || status=$?
  [ "$status" -eq "$want" ] || fail "tessaroval.sh $*: status $status, not $want"
  grep -qF -- "$text" "$work/usage.out" || fail "tessaroval.sh $*: no \"$text\" in: $(cat "$work/usage.out")"
}
check_usage 0 "Usage: ./tessaroval.sh <command>" --help
check_usage 0 "Usage: ./tessaroval.sh <command>" -h
check_usage 2 "unknown command: tset" tset
check_usage 2 "a command is needed"
check_usage 2 "run takes no arguments (got: --port 5)" run --port 5
grep -q "Preparing" "$work/usage.out" && fail "run started its work before refusing its arguments"

# --- a failed build ends either command there ---
# A cmake whose builds fail and that records how each tree is configured; the
# format check and ctest pass at once. Both commands run in a copy of the
# scripts they use, so that nothing of this tree's build is touched. The run
# command builds the optimised tree, the test command the sanitized one.
stub="$work/stub" tree="$work/tree"
mkdir -p "$stub" "$tree/scripts" "$tree/tests/rig"
cp "$root/tessaroval.sh" "$tree/"
cp "$root/scripts/deps.sh" "$root/scripts/check_format.sh" "$tree/scripts/"
cp "$root/tests/rig/rig_procs.sh" "$tree/tests/rig/"
cat > "$stub/cmake" <<'SH'
#!/bin/sh
case "$*" in
  "--build --preset release"*|"--build --preset debug"*) exit 1 ;;
  "--preset release"*|"--preset debug"*) echo "$*" >> "$CMAKE_CALLS" ;;
esac
exit 0
SH
printf '#!/bin/sh\nexit 0\n' > "$stub/ctest"
chmod 755 "$stub/cmake" "$stub/ctest"
for command in run test; do
  env -u KQVSIM_BIN -u TESSAROVAL_BIN PATH="$stub:$PATH" CLANG_FORMAT=true TMPDIR="$work" \
    CMAKE_CALLS="$work/cmake.$command" "$tree/tessaroval.sh" "$command" >"$work/$command.out" 2>&1 </dev/null &&
    fail "$command went on past a failed build: $(cat "$work/$command.out")"
done
grep -qx -- "--preset release" "$work/cmake.run" ||
  fail "run did not configure the optimised tree: $(cat "$work/cmake.run" 2>/dev/null)"
grep -qx -- "--preset debug" "$work/cmake.test" ||
  fail "test did not configure the sanitized tree: $(cat "$work/cmake.test" 2>/dev/null)"
grep -q -- "--preset release" "$work/cmake.test" && fail "test configured the optimised tree"

# --- a signal during a long step ends the step with the command ---
# A build (or test run) that goes on printing, with a "compiler" in a process
# group of its own as ninja starts them; the command is stopped while it runs:
# by SIGTERM to its pid, by Ctrl-C or a hang-up (to its process group), or
# killed outright. Once the command has ended (after SIGKILL: within 30 s) no
# process of the step is left, and nothing more is printed.
cat > "$stub/cmake" <<'SH'
#!/bin/sh
case "$*" in
  --build*)
    if [ -n "${LONG_STEP:-}" ]; then
      python3 -c 'import os, time
os.setpgid(0, 0)
while True:
    print("compiling", flush=True)
    time.sleep(0.05)' &
      wait
    fi
    exit 1 ;;
esac
exit 0
SH
for command in run test; do
  for how in TERM INT HUP KILL; do
    case $how in TERM) want=143 ;; INT) want=130 ;; HUP) want=129 ;; KILL) want=137 ;; esac
    rm -f "$work/step.out"
    env -u KQVSIM_BIN -u TESSAROVAL_BIN PATH="$stub:$PATH" CLANG_FORMAT=true TMPDIR="$work" LONG_STEP="$work" \
      CMAKE_CALLS="$work/cmake.step" setsid env --default-signal=INT "$tree/tessaroval.sh" "$command" \
      >"$work/step.out" 2>&1 </dev/null &
    pid=$!
    deadline=$((SECONDS + 120))
    until file_holds "$work/step.out" compiling; do
      (( SECONDS < deadline )) || fail "$command: the long step did not start: $(cat "$work/step.out")"
      rig_pause 0.05
    done
    # SIGTERM and SIGKILL as a program sends them, to the command alone; a
    # terminal's Ctrl-C and hang-up reach its whole foreground group.
    case $how in TERM|KILL) kill "-$how" "$pid" ;; *) kill "-$how" -- "-$pid" ;; esac
    status=0
    wait "$pid" 2>/dev/null || status=$?
    [ "$status" -eq "$want" ] || fail "$command, SIG$how during a long step: status $status, not $want"
    if [ "$how" = KILL ]; then
      deadline=$((SECONDS + 30))
      while [ -n "$(step_left)" ] && (( SECONDS < deadline )); do rig_pause 0.1; done
    fi
    left=$(step_left)
    [ -z "$left" ] || fail "$command, SIG$how: the step outlived the command: $left"
    size=$(stat -c %s "$work/step.out")
    rig_pause 0.3
    [ "$(stat -c %s "$work/step.out")" = "$size" ] || fail "$command, SIG$how: output after the command ended"
  done
done

# --- the install step as a user who is not root ---
# A PATH with only what deps.sh uses, a dpkg-query that reports $FAKE_MISSING as
# not installed, and (for one case) a sudo that records how it was called.
bin="$work/bin"
mkdir "$bin"
for tool in bash sh grep id readlink cat awk; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
# As "dpkg-query -W -f='${Package} ${Status}\n' <package>...": a line for each
# installed package, and a failure when one is not.
cat > "$bin/dpkg-query" <<'SH'
#!/bin/sh
shift 2
status=0
for p; do
  if [ "$p" = "$FAKE_MISSING" ]; then status=1; else printf '%s install ok installed\n' "$p"; fi
done
exit $status
SH
cp "$root/scripts/deps.sh" "$work/deps.sh"
chmod 755 "$work" "$bin" "$bin/dpkg-query"
chmod 644 "$work/deps.sh"

as_user() { # runs deps.sh as a user who is not root, with only $bin on PATH
  local prefix=()
  [ "$(id -u)" -eq 0 ] && prefix=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  "${prefix[@]}" env -i PATH="$bin" FAKE_MISSING="$1" bash "$work/deps.sh"
}
check_deps() { # case expected-status expected-text missing-package
  local status=0
  as_user "$4" >"$work/deps.out" 2>&1 || status=$?
  [ "$status" -eq "$2" ] || fail "deps ($1): status $status, not $2: $(cat "$work/deps.out")"
  if [ -z "$3" ]; then
    [ ! -s "$work/deps.out" ] || fail "deps ($1) printed: $(cat "$work/deps.out")"
  else
    grep -qF -- "$3" "$work/deps.out" || fail "deps ($1): no \"$3\" in: $(cat "$work/deps.out")"
  fi
}
check_deps "all installed, no sudo" 0 "" ""
check_deps "one missing, no sudo" 1 "Install them as root: apt-get install ccache" ccache
printf '#!/bin/sh\necho "sudo $*"\n' > "$bin/sudo"
chmod 755 "$bin/sudo"
check_deps "one missing, sudo" 0 "sudo bash $work/deps.sh" ccache
check_deps "all installed, sudo" 0 "" ""
echo "command checks passed"
