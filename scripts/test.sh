#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the whole test suite:
# once in a normal build (gcc), once with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, whose build also holds the fuzz targets that run last, a few seconds each).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
# Tests never touch the user's own store or log.
export XDG_DATA_HOME=$(mktemp -d) XDG_STATE_HOME=$(mktemp -d)

# Every test runs: one that skips (where no OpenGL context opens, say) fails the run.
run_tests() { # BUILD_FOLDER
  ctest --test-dir "$1" --output-on-failure -j"$(nproc)" | tee "$1/ctest.log"
  if grep -q "(Skipped)" "$1/ctest.log"; then echo "some tests were skipped"; exit 1; fi
}

echo "== build"
bash scripts/build.sh development
echo "== tests"
run_tests build

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh sanitizers
echo "== tests with sanitizers"
# The sanitizer (clang 14) keeps no record of threads' dynamic TLS: it sometimes records
# a bad block for the GL driver's and then crashes reading it in the leak check
# ("Tracer caught signal 11", about one GL test program in 400), failing a program
# whose tests passed. A run that goes well records none anyway.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests build-sanitize
echo "== fuzzing, a few seconds a target"
bash scripts/fuzz.sh 5
