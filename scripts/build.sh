#!/usr/bin/env bash
# Configures and builds Avenida into a build folder: scripts/build.sh [FOLDER] [CMAKE OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build}
shift || true
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$folder.configure.log" 2>&1 || {
  cat "$folder.configure.log"; exit 1; }
cmake --build "$folder" -j"$(nproc)"
