#!/usr/bin/env bash
# Registers the client as this user's handler of "qvc:" dial links: a desktop
# entry in $XDG_DATA_HOME/applications (default ~/.local/share/applications)
# that starts the client with the link as its only argument, made the default
# application for x-scheme-handler/qvc (in $XDG_CONFIG_HOME/mimeapps.list).
# Opening a link (xdg-open qvc://2125551234, gio open ...) then starts the
# client, which dials the number or hands it to the client already running.
#
#   install-url-handler.sh [--saved DIR] PROGRAM [NAME=VALUE...]
#       the client program, and environment variables to start it with
#   install-url-handler.sh --remove [--saved DIR]
#       takes the entry and its default out again
#
# With --saved, the install first keeps in DIR (a new folder) how the user's
# files it changes were (mimeapps.list, the applications folder's
# mimeinfo.cache, and which of their folders were missing), and the removal
# with the same DIR puts each file back as it was, unless something else
# changed it in between (then only the handler's line and entry go), removes
# the folders it made when they are empty, and removes DIR.
set -euo pipefail

entry=tessaroval-qvc.desktop
mime=x-scheme-handler/qvc
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
config="${XDG_CONFIG_HOME:-$HOME/.config}"

usage() {
  echo "usage: $0 [--saved DIR] PROGRAM [NAME=VALUE...] | --remove [--saved DIR]" >&2
  exit 2
}

# The user's files the install changes, each with its name in the saved folder.
tracked_files() {
  printf '%s\n' "mimeapps.list:$config/mimeapps.list" "mimeinfo.cache:$apps/mimeinfo.cache"
}

# Keeps each tracked file as it is now in <dir>/<name>.<when> (with its mode
# and times), or notes that it is missing.
save_files() { # dir when
  local item
  while IFS= read -r item; do
    if [ -f "${item#*:}" ]; then
      cp -p -- "${item#*:}" "$1/${item%%:*}.$2"
    else
      : > "$1/${item%%:*}.$2-missing"
    fi
  done < <(tracked_files)
}

# The folders of <dir> that are missing, the deepest first.
missing_folders() { # dir
  local d=$1
  while [ -n "$d" ] && [ "$d" != / ] && [ ! -e "$d" ]; do
    echo "$d"
    d=$(dirname -- "$d")
  done
}

# Puts back each tracked file that is still as the install left it; prints
# the names of those put back.
restore_files() { # dir
  local item name file
  while IFS= read -r item; do
    name=${item%%:*} file=${item#*:}
    if [ -f "$1/$name.after" ]; then
      cmp -s -- "$1/$name.after" "$file" || continue
    else
      [ -e "$1/$name.after-missing" ] && [ ! -e "$file" ] || continue
    fi
    if [ -f "$1/$name.before" ]; then
      cp -p -- "$1/$name.before" "$file"
    else
      rm -f -- "$file"
    fi
    echo "$name"
  done < <(tracked_files)
}

saved=""
remove=0
[ "${1:-}" != --remove ] || { remove=1; shift; }
if [ "${1:-}" = --saved ]; then
  [ $# -ge 2 ] && [ -n "$2" ] || usage
  saved=$2
  shift 2
fi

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

# The default for qvc links in mimeapps.list, when it is ours, goes (the file
# keeps its mode; one without that line is left untouched).
remove_default() {
  local list="$config/mimeapps.list"
  [ -f "$list" ] || return 0
  grep -q -x -F -e "$mime=$entry;" -e "$mime=$entry" "$list" || return 0
  local tmp
  tmp=$(mktemp "$list.XXXXXX")
  grep -v -x -F -e "$mime=$entry;" -e "$mime=$entry" "$list" >"$tmp" || true
  chmod --reference="$list" -- "$tmp" 2>/dev/null || true
  mv -f -- "$tmp" "$list"
}

if [ "$remove" -eq 1 ]; then
  [ $# -eq 0 ] || usage
  rm -f -- "$apps/$entry"
  [ -z "$saved" ] || [ ! -d "$saved" ] || restore_files "$saved" >/dev/null
  # The entry is gone, so a default or cache line naming it is never wanted:
  # not even in a file put back as it was, when what was saved as "before"
  # was what an earlier install left.
  remove_default
  if [ -f "$apps/mimeinfo.cache" ] && grep -q -F "$entry" "$apps/mimeinfo.cache" &&
    command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$apps" 2>/dev/null || true
  fi
  if [ -n "$saved" ] && [ -d "$saved" ]; then
    if [ -f "$saved/made-folders" ]; then
      while IFS= read -r folder; do rmdir -- "$folder" 2>/dev/null || true; done < "$saved/made-folders"
    fi
    rm -rf -- "$saved"
  fi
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

if [ -n "$saved" ]; then
  mkdir -m 700 -- "$saved" || { echo "$0: cannot make $saved" >&2; exit 1; }
  save_files "$saved" before
  { missing_folders "$apps"; missing_folders "$config"; } > "$saved/made-folders"
fi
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
[ -z "$saved" ] || save_files "$saved" after
