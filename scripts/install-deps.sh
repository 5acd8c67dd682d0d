#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and `make run` need.
# Silent when everything is already there; needs root (or sudo) otherwise.
set -euo pipefail

packages=(
  cmake make ninja-build g++ lld pkg-config
  qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libqt6sql6-psql postgresql
  clang libclang-rt-14-dev libfuzzer-14-dev
  xvfb xauth x11-utils fonts-dejavu-core fonts-liberation2
  lintian desktop-file-utils appstream groff-base python3-jsonschema
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: missing ${missing[*]}; run as root" >&2; exit 1; }
  sudo=sudo
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
