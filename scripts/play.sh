#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and plays the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release > build.log 2>&1 || { tail -50 build.log; exit 1; }
exec ./build-release/avenida play "$@"
