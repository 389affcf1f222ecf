#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the whole test suite:
# once in a normal build, once with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
# Tests never touch the user's own store or log.
export XDG_DATA_HOME=$(mktemp -d) XDG_STATE_HOME=$(mktemp -d)

echo "== build"
bash scripts/build.sh development
echo "== tests"
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh sanitizers
echo "== tests with sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
