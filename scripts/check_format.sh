#!/usr/bin/env bash
# Checks that every C and C++ source and header git tracks is formatted as
# .clang-format says, and names those that are not; --fix formats them in
# place. Every tracked .c, .cc, .cpp, .h and .hpp file is covered: the tree
# holds no copied or generated code that keeps a form of its own. A file that
# needs a fixed order or layout in one place (includes that depend on their
# order, a table) marks that place with "// clang-format off" and "on".
#
#   scripts/check_format.sh        # exit 1 and the list when a file differs
#   scripts/check_format.sh --fix  # format them all (the one fixing command)
#
# CLANG_FORMAT names another binary than clang-format (Debian 12: version 14).
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: scripts/check_format.sh [--fix]" >&2; exit 2 ;;
esac

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "check_format.sh: $clang_format is missing (Debian package clang-format)" >&2
  exit 1
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check_format.sh: not a git checkout, so no tracked files to check; skipped" >&2
  exit 0
fi

mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
[ ${#files[@]} -eq 0 ] && exit 0

if [ $fix -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$clang_format" -i
  exit 0
fi

# Many files to each clang-format (starting one costs far more than checking
# a file); its diagnostics name each file that differs.
status=0
out=$(printf '%s\0' "${files[@]}" | xargs -0 -n 100 -P "$(nproc)" "$clang_format" --dry-run --Werror 2>&1) ||
  status=$?
mapfile -t unformatted < <(printf '%s\n' "$out" |
  sed -n -E 's/^(.+):[0-9]+:[0-9]+: (error|warning): code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#unformatted[@]} -eq 0 ] && [ "$status" -ne 0 ]; then
  echo "check_format.sh: $clang_format failed:" >&2
  printf '%s\n' "$out" | head -20 >&2
  exit 1
fi
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "These files are not formatted as .clang-format says:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "Format them with: scripts/check_format.sh --fix" >&2
  exit 1
fi
