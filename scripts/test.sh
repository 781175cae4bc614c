#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit and window tests under
# AddressSanitizer and UndefinedBehaviorSanitizer with warnings as errors, a build without Qt that
# proves the lower layers need none, and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)

echo "== Engine, settings and command line without Qt"
cmake --preset nogui >/dev/null
cmake --build --preset nogui -j "$jobs"

echo "== Build under ASan and UBSan"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

echo "== Fuzz targets (clang, libFuzzer)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  # The generator target gets the longest run: it covers SplitFields, ReplaceAll and GenerateSource.
  fuzz_seconds=${PELMORA_FUZZ_SECONDS:-10}
  [ "$name" = fuzz_generate ] && fuzz_seconds=${PELMORA_FUZZ_SECONDS:-20}
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  echo "-- $name for ${fuzz_seconds}s"
  "$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" 2>&1 | tail -n 2
  rm -rf "$corpus"
done

echo "== Tests"
export QT_QPA_PLATFORM=offscreen
ctest --preset asan
