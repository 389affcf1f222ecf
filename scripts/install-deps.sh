#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing Avenida need,
# only those that are missing. Safe to run again; needs root (or sudo) only when
# something is missing.
set -euo pipefail

packages=(
  cmake g++ pkg-config python3
  libsqlite3-dev libicu-dev nlohmann-json3-dev libglm-dev
  libbullet-dev libopenal-dev libcurl4-openssl-dev libstb-dev
  libsdl2-dev libimgui-dev libgl1-mesa-dri libegl-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
