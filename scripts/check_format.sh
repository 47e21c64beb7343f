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

# One clang-format per file, so that the list names each file that differs.
mapfile -t unformatted < <(
  printf '%s\0' "${files[@]}" |
    xargs -0 -n 20 -P "$(nproc)" sh -c \
      'for f; do "$0" --dry-run --Werror "$f" >/dev/null 2>&1 || printf "%s\n" "$f"; done' "$clang_format" |
    sort)
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "These files are not formatted as .clang-format says:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "Format them with: scripts/check_format.sh --fix" >&2
  exit 1
fi
