#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs every test: the unit
# and window tests under AddressSanitizer and UndefinedBehaviorSanitizer with warnings as errors, a
# build without Qt that proves the lower layers need none, clang-tidy on those layers, and a short
# run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)

echo "== Formatting (clang-format)"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== Engine, settings and command line without Qt"
cmake --preset nogui >/dev/null
cmake --build --preset nogui -j "$jobs"

echo "== clang-tidy on the engine, settings and command line"
git ls-files -z 'engine/*.cpp' 'settings/*.cpp' 'cli/*.cpp' |
  xargs -0 -n 4 -P "$jobs" clang-tidy -p build/nogui --quiet 2>&1 | { grep -v ' warnings generated\.$' || true; }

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
  seeds=()
  max_len=4096
  [ "$name" = fuzz_ini ] && seeds=(tests/data/settings)
  # Workbooks are zip containers of several KiB: the sheet fixtures seed it whole.
  if [ "$name" = fuzz_sheets ]; then
    seeds=(tests/data/sheets/fuzz-seeds tests/data/sheets)
    max_len=65536
  fi
  corpus=$(mktemp -d)
  echo "-- $name for ${fuzz_seconds}s"
  # libFuzzer writes new inputs only into the first folder; the seed folders are just read.
  "$target" -max_total_time="$fuzz_seconds" -max_len="$max_len" -print_final_stats=0 "$corpus" "${seeds[@]}" 2>&1 |
    tail -n 2
  rm -rf "$corpus"
done

echo "== Tests"
export QT_QPA_PLATFORM=offscreen
ctest --preset asan
