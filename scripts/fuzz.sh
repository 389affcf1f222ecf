#!/usr/bin/env bash
# Builds the libFuzzer targets (in the "sanitizers" build: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a while on its seed corpus:
#   scripts/fuzz.sh [SECONDS]     (default 60 a target; CI runs a few)
# Seeds: the game's scenes and templates, the input scripts, the content's PNG and
# JPEG images, and a few preference stores made here. Inputs that crashed a target
# go under tests/fuzz/TARGET/, where every later run (CI's too) tries them first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset sanitizers > build-sanitizers.configure.log 2>&1 || { cat build-sanitizers.configure.log; exit 1; }
cmake --build --preset fuzz -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fuzz_scene" "$work/fuzz_script" "$work/fuzz_image" "$work/fuzz_preferences"
# The town is a large file: the fuzzer's mutations are better spent on the smaller ones.
find content/scenes content/templates -name '*.json' ! -name 'cidade*.json' -exec cp {} "$work/fuzz_scene/" \;
cp content/materials/*.json "$work/fuzz_scene/" 2>/dev/null || true
find content tests -name '*.jsonl' -exec cp {} "$work/fuzz_script/" \;
find content -iname '*.png' -size -64k -exec cp {} "$work/fuzz_image/" \;
find content tests -iname '*.jpg' -size -64k -exec cp {} "$work/fuzz_image/" \; 2>/dev/null || true
python3 - "$work/fuzz_preferences" <<'PY'
import sqlite3, sys, os
folder = sys.argv[1]
for name, rows in (("vazio", []), ("dinheiro", [("Dinheiro", 35000.0), ("Carro1", 1.0)])):
    path = os.path.join(folder, name)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value REAL NOT NULL) WITHOUT ROWID")
    db.executemany("INSERT INTO kv VALUES (?, ?)", rows)
    db.commit()
    db.close()
PY

status=0
for target in fuzz_scene fuzz_script fuzz_image fuzz_preferences; do
  regressions=tests/fuzz/$target
  mkdir -p "$work/$target.crashes"
  echo "== $target: ${seconds} s"
  # Known crashes first: each must now pass.
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    build-sanitize/fuzz/$target "$regressions"/* > "$work/$target.regressions.log" 2>&1 || {
      cat "$work/$target.regressions.log"; status=1; }
  fi
  build-sanitize/fuzz/$target -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/$target.crashes/" -print_final_stats=1 "$work/$target" > "$work/$target.log" 2>&1 || status=1
  grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$work/$target.log" | tr '\n' ' '; echo
  if [ -n "$(ls -A "$work/$target.crashes")" ]; then
    mkdir -p "$regressions"
    cp "$work/$target.crashes"/* "$regressions/"
    tail -40 "$work/$target.log"
    echo "$target: crashed; the inputs are in $regressions/"
    status=1
  fi
done
exit $status
