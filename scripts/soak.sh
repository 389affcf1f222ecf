#!/usr/bin/env bash
# Soak test, by hand (not in CI): the town with its traffic in a window on a
# virtual screen (Xvfb, Mesa), for an hour of wall time by default, its resident memory sampled every
# 10 s. Passes when the memory grew by at most 5 % from the end of the first
# 5 minutes (what loading and warming up take) to the end.
#   scripts/soak.sh [SECONDS] [BUILD_FOLDER]     (defaults: 3600, build)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
build=${2:-build}
warmup=$(( seconds < 600 ? seconds / 2 : 300 ))
work=$(mktemp -d)
game=0 screen=0
trap 'kill "$game" "$screen" 2>/dev/null || true; rm -rf "$work"' EXIT

# A screen of its own: the game plays in a window, which keeps only a bounded log.
Xvfb -displayfd 3 -screen 0 1280x720x24 3>"$work/display" 2>/dev/null &
screen=$!
while [ ! -s "$work/display" ]; do sleep 0.1; done
DISPLAY=:$(cat "$work/display") "$build/avenida" play --scene cidade --prefs "$work/p.db" --log "$work/avenida.log" \
  > "$work/out.txt" 2>&1 &
game=$!
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$game/status"; }
start=$(date +%s)
base=0
while [ $(( $(date +%s) - start )) -lt "$seconds" ]; do
  sleep 10
  kill -0 "$game" 2>/dev/null || { echo "the game ended early:"; cat "$work/out.txt"; exit 1; }
  now=$(rss)
  elapsed=$(( $(date +%s) - start ))
  [ "$base" -eq 0 ] && [ "$elapsed" -ge "$warmup" ] && base=$now
  echo "$elapsed s: $now KiB"
done
last=$(rss)
awk -v base="$base" -v last="$last" -v warmup="$warmup" 'BEGIN {
  growth = 100 * (last - base) / base
  printf "resident memory: %d KiB after %d s, %d KiB at the end: %+.2f %%\n", base, warmup, last, growth
  exit growth > 5 }'
