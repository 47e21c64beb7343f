#!/usr/bin/env bash
# The two commands' usage, and the install step's need for root only when
# something is missing.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
root=$(cd "$here/../../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ktcommands.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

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
