#!/usr/bin/env bash
# Installs every Debian package the project needs that this machine lacks.
# Idempotent: prints nothing and touches nothing when all are present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # network library
  libace-dev libace-ssl-dev libssl-dev openssl libexpat1-dev
  # browser band regular expressions
  libboost-regex-dev
  # HTTP(S), stand-in host stores, HTML pages
  libcurl4-openssl-dev libsqlite3-dev libxml2-dev
  # service simulator and rig self-test (independent XMPP client)
  libstrophe-dev
  # real peers of the test rig
  ejabberd microsocks tinyproxy-bin
  # rig helpers: port probing and process listing
  procps iproute2 python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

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
