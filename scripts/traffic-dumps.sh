#!/bin/sh
# Seeded runs of the town and its traffic, written as state dumps, to tell that a
# change to the engine left the game's behaviour as it was, byte for byte:
#
#   scripts/traffic-dumps.sh BUILD_DIR OUT_DIR [REFERENCE_DIR]
#
# writes the dumps of BUILD_DIR's binaries into OUT_DIR and, given a REFERENCE_DIR
# (the same script's output from another build), compares each file with its
# reference and fails on the first that differs. Extra options for every run (such
# as "--threads 4") come from the environment variable RUN_OPTIONS.
set -eu
build=$1
out=$2
reference=${3:-}
mkdir -p "$out"
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT

# A thousand cars and a hundred on the bench's streets, braking for each other.
for cars in 100 1000; do
    "$build/bench/traffic/bench_traffic" --cars "$cars" --frames 200 --dump "$out/bench-$cars.json" ${RUN_OPTIONS:-} >/dev/null
done
# A minute of the town from the dealer's start button on, its traffic spawning, for
# two seeds.
echo '{"frame": 3, "click": "Garagem/Começar"}' >"$prefs/start.jsonl"
for seed in 1 7; do
    "$build/avenida" run cidade --frames 3600 --seed "$seed" --script "$prefs/start.jsonl" --dump-at 600,1800 \
        --prefs "$prefs/run-$seed.db" --log "$prefs/run-$seed.log" --dump "$out/cidade-$seed.json" ${RUN_OPTIONS:-}
done
# The autopilot's game from the menu to the payment, through the traffic; the wall
# clock's lines are left out.
"$build/avenida" play --headless --no-pictures --seed 3 --prefs "$prefs/play.db" --log "$prefs/play.log" ${RUN_OPTIONS:-} |
    grep -v -e 'wall' -e '^preferences:' >"$out/play.txt"

if [ -n "$reference" ]; then
    for f in "$reference"/*; do
        cmp "$f" "$out/$(basename "$f")" || { echo "differs: $(basename "$f")"; exit 1; }
    done
    echo "all dumps equal to $reference"
fi
