#!/usr/bin/env bash
# Configures and builds Avenida with one of the builds of CMakePresets.json:
#   scripts/build.sh [PRESET] [CMAKE OPTIONS...]
# PRESET is development (the default: build/), release (build-release/), sanitizers
# (build-sanitize/) or benchmarks (build-bench/).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-development}
shift || true
cmake --preset "$preset" "$@" > "build-$preset.configure.log" 2>&1 || {
  cat "build-$preset.configure.log"; exit 1; }
cmake --build --preset "$preset" -j"$(nproc)"
