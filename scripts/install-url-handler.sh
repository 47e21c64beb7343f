#!/usr/bin/env bash
# Registers the client as this user's handler of "qvc:" dial links: a desktop
# entry in $XDG_DATA_HOME/applications (default ~/.local/share/applications)
# that starts the client with the link as its only argument, made the default
# application for x-scheme-handler/qvc (in $XDG_CONFIG_HOME/mimeapps.list).
# Opening a link (xdg-open qvc://2125551234, gio open ...) then starts the
# client, which dials the number or hands it to the client already running.
#
#   install-url-handler.sh PROGRAM [NAME=VALUE...]
#       the client program, and environment variables to start it with
#   install-url-handler.sh --remove
#       takes the entry and its default out again
set -euo pipefail

entry=tessaroval-qvc.desktop
mime=x-scheme-handler/qvc
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
config="${XDG_CONFIG_HOME:-$HOME/.config}"

usage() {
  echo "usage: $0 PROGRAM [NAME=VALUE...] | --remove" >&2
  exit 2
}

# One argument of the entry's Exec line: plain when it holds only safe
# characters, else double-quoted with ", `, $ and \ escaped; then escaped as a
# desktop entry string (\ doubled) with % doubled for the field codes.
exec_arg() {
  local arg=$1
  if [[ ! $arg =~ ^[A-Za-z0-9_./:=+,@-]+$ ]]; then
    arg=${arg//\\/\\\\}
    arg=${arg//\"/\\\"}
    arg=${arg//\`/\\\`}
    arg=${arg//\$/\\\$}
    arg="\"$arg\""
  fi
  arg=${arg//\\/\\\\}
  printf '%s' "${arg//%/%%}"
}

# The default for qvc links in mimeapps.list, when it is ours, goes.
remove_default() {
  local list="$config/mimeapps.list"
  [ -f "$list" ] || return 0
  local tmp
  tmp=$(mktemp "$list.XXXXXX")
  grep -v -x -F "$mime=$entry;" "$list" | grep -v -x -F "$mime=$entry" >"$tmp" || true
  mv -f -- "$tmp" "$list"
}

if [ "${1:-}" = --remove ]; then
  [ $# -eq 1 ] || usage
  rm -f -- "$apps/$entry"
  remove_default
  if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$apps" 2>/dev/null || true; fi
  exit 0
fi

[ $# -ge 1 ] || usage
program=$(readlink -f -- "$1")
shift
[ -x "$program" ] || { echo "$0: not a program: $program" >&2; exit 1; }
exec_line=""
if [ $# -gt 0 ]; then
  exec_line="env"
  for setting in "$@"; do
    [[ $setting =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] || { echo "$0: not NAME=VALUE: $setting" >&2; exit 2; }
    exec_line+=" $(exec_arg "$setting")"
  done
  exec_line+=" "
fi
exec_line+="$(exec_arg "$program") %u"

mkdir -p -- "$apps" "$config"
# Written beside its place and checked, then moved in: never half-written.
tmp=$(mktemp --suffix=.desktop "$apps/.tessaroval-qvc.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
cat >"$tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Tessaroval
Comment=Dials a qvc: link with the Tessaroval client
Exec=$exec_line
Terminal=false
NoDisplay=true
MimeType=$mime;
DESKTOP
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp" >&2 || { echo "$0: the desktop entry does not validate" >&2; exit 1; }
fi
chmod 644 -- "$tmp"
mv -f -- "$tmp" "$apps/$entry"
trap - EXIT
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$apps" 2>/dev/null || true; fi
xdg-mime default "$entry" "$mime"
