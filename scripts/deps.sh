#!/usr/bin/env bash
# Installs every Debian package the project needs that this machine lacks and,
# as root, makes the unprivileged user the test rig's servers run as.
# Idempotent: prints nothing and touches nothing when all is present. Root is
# needed only when something is missing: without it the packages are installed
# through sudo, or, without sudo, the script says what to run and fails.
set -euo pipefail

packages=(
  # build, and its compiler cache shared by every build folder
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache
  # the linker (much faster than GNU ld on the sanitized test programs)
  lld
  # the test command's format check
  clang-format
  # tests and benchmarks (unrtf: the baseline of the add-in's RTF converter benchmark)
  googletest libgtest-dev libgmock-dev libbenchmark-dev unrtf
  # network library
  libace-dev libace-ssl-dev libssl-dev openssl libexpat1-dev
  # browser band regular expressions (its Boost headers also give the service
  # simulator's HTTPS site Beast and Asio)
  libboost-regex-dev
  # HTTP(S), stand-in host stores, HTML pages
  libcurl4-openssl-dev libsqlite3-dev libxml2-dev
  # GIF pictures (the help window's)
  libgif-dev
  # service simulator and rig self-test (independent XMPP client)
  libstrophe-dev
  # the display: wxWidgets on GTK 3 (GLib for its loop, GTK for menu-bar
  # positions in its state report), a fallback font and its condensed face
  # (the dialog font at our text metrics' widths)
  libwxgtk3.2-dev libglib2.0-dev libgtk-3-dev fonts-dejavu-core fonts-dejavu-extra
  # the display's tests read the X stacking of the windows
  libx11-dev
  # a private X server for the display's tests and the run command without a
  # screen; a person's input and screenshots through it
  xvfb xauth xdotool imagemagick
  # a small window manager: the display's tests also run the program under one
  # (stacking, focus and minimising then go through it)
  openbox
  # the handler of "qvc:" dial links: its desktop entry, registered and opened
  xdg-utils desktop-file-utils libglib2.0-bin
  # real peers of the test rig
  ejabberd microsocks tinyproxy-bin
  # rig helpers: port probing, process listing, running the servers as their own
  # user; the privacy test's record of every program the rig's start runs
  procps iproute2 python3 util-linux passwd strace
)
# The test rig's servers run as this user when the commands run as root.
rig_user=tessaroval-rig

# One query for all (a query each takes seconds on a loaded machine); it
# fails when some package is unknown, and names the others.
installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true; } |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { printf "%s ", $1 }')"
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done

if [ "$(id -u)" -ne 0 ]; then
  [ ${#missing[@]} -eq 0 ] && exit 0
  if command -v sudo >/dev/null 2>&1; then
    echo "Installing through sudo: ${missing[*]}"
    exec sudo bash "$(readlink -f "$0")"
  fi
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # ejabberd's maintainer scripts start a system service; keep them from doing so.
  policy=/usr/sbin/policy-rc.d
  created_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy" && chmod 755 "$policy" && created_policy=1
  fi
  trap '[ $created_policy -eq 1 ] && rm -f "$policy"' EXIT
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! id -u "$rig_user" >/dev/null 2>&1; then
  echo "Adding the system user $rig_user (the test rig's servers run as it)"
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin --comment "Tessaroval test rig" "$rig_user"
fi
