#!/usr/bin/env bash
# pelmora-gen end to end: peak memory against the input's size and output bytes per CPU second,
# measured with /usr/bin/time -v on 1,000 to 1,000,000 rows of the realistic mix and on a 100 MB
# input, for every block choice and both encodings; beside each, its throughput as a share of the
# engine's alone (pelmora_bench BM_EngineVsMemcpy, run on the same machine before and after), and as
# a share of the engine with the checks (BM_EngineWithChecks: the same rows generated and checked,
# every finding's message made, one after the other on one thread), which is the work the command
# does besides reading, converting and writing.
# Figures only: nothing here fails on a number.
#
# The user and system CPU seconds are printed apart: the system's include the kernel's copy of the
# output into the page cache, which a consumer on a pipe does not pay. Each line gives the share of
# the engine's throughput for user and system time together, for user time alone, and per second
# of wall-clock time: the checks may run on a second core beside the generation, and the engine's
# figure is of one thread, so per elapsed second they compare as a user feels them. The runs of a
# million rows are measured again writing to /dev/null, where the kernel copies nothing, and once
# more there with --one-thread, the checks made first; so are those of 100,000 rows and of the
# 100 MB input for all blocks. Short runs are repeated (see measure) and their figures are per run.
#
#   bench/cli_memory.sh [BUILD_DIR]      (default build/bench; build it with the bench preset)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
gen=$build/cli/pelmora-gen
[ -x "$gen" ] || { echo "no $gen: cmake --preset bench && cmake --build --preset bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The realistic mix, as the engine benchmark makes it: Japanese descriptions, types in and out of
# the type table, and every few rows an empty cell or a cell beyond the column order. With "clean",
# rows the checks find nothing in: three cells each, every type in the type table.
make_rows() { # rows file [clean]
  awk -v n="$1" -v clean="${3:-}" 'BEGIN {
    split("userId userName address telNo birthDay mailAddress count amount createdAt updatedBy status remarks", names, " ")
    split("利用者ID 利用者名 住所 電話番号 生年月日 メールアドレス 件数 金額（税込） 作成日時 更新者 状態区分 備考", descs, " ")
    split("String int boolean Long Double List Integer 文字 数値 Date short Vector", types, " ")
    split("String int boolean Long Double List Integer short", known, " ")
    srand(42)
    for (i = 0; i < n; i++) {
      name = names[int(rand() * 12) + 1] i; desc = descs[int(rand() * 12) + 1]
      if (clean) printf "%s\t%s\t%s\r\n", name, desc, known[int(rand() * 8) + 1]
      else {
        type = types[int(rand() * 12) + 1]
        if (i % 4 == 1) printf "%s\t%s\t%s\t備考欄\r\n", name, desc, type
        else if (i % 4 == 3) printf "%s\t\t%s\t%s\r\n", name, desc, type
        else printf "%s\t%s\t%s\r\n", name, desc, type
      }
    }
  }' > "$2"
}

# A benchmark's figure (output bytes per CPU second), by the benchmark's and the counter's names.
bench_rate() { # benchmark counter
  "$bench" --benchmark_filter="$1" --benchmark_format=csv 2>/dev/null |
    awk -F, -v c="\"$2\"" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == c) col = i }
                            NR == 2 && col { print $col }'
}
engine_rate() { bench_rate BM_EngineVsMemcpy engine_GB/cpu_s; }
checks_rate() { bench_rate BM_EngineWithChecks engine_with_checks_GB/cpu_s; }

# Runs one measurement and prints its line. Standard error (the checks' findings on the mix) goes
# to a file, as a build log would take it; its lines are counted.
# With OUT=/dev/null the output goes there, and its size is taken from the run to a file before.
# A run of under half a second of CPU is repeated until the runs together take that much (or
# MAX_RUNS of them), all under one /usr/bin/time: its 10 ms resolution made every figure of a short
# run meaningless. The figures are per run: the CPU and wall-clock times the runs' sums divided by
# their number, the peak the largest run's; the number of runs ends the line.
measure() { # label input args... (an input "-" FILE reads FILE through standard input)
  local label=$1 input=$2 out=${OUT:-$work/out} stdin=
  shift 2
  if [ "$input" = - ]; then
    input=$1 stdin=$1
    shift
  else
    set -- "$@" "$input"
  fi
  local runs=1 cpu
  while :; do
    /usr/bin/time -v -o "$work/time" bash -c '
      runs=$1 stdin=$2 out=$3 err=$4
      shift 4
      for ((k = 0; k < runs; k++)); do
        if [ -n "$stdin" ]; then "$@" - < "$stdin" > "$out" 2> "$err"; else "$@" > "$out" 2> "$err"; fi
      done' _ "$runs" "$stdin" "$out" "$work/err" "$gen" "$@"
    cpu=$(awk -F': ' '/User time|System time/ { t += $2 } END { print t }' "$work/time")
    local next
    next=$(awk -v c="$cpu" -v r="$runs" -v m="${MAX_RUNS:-2000}" 'BEGIN {
      if (c >= 0.5 || r >= m) { print 0; exit }
      n = c < 0.01 ? r * 60 : int(r * 0.6 / c) + 1
      if (n < 2 * r) n = 2 * r
      print (n > m ? m : n) }')
    [ "$next" = 0 ] && break
    runs=$next
  done
  local in_bytes out_bytes rss_kb user sys wall findings
  in_bytes=$(stat -c %s "$input")
  out_bytes=$(stat -c %s "$work/out")
  findings=$(wc -l < "$work/err")
  rss_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  user=$(awk -F': ' -v r="$runs" '/User time/ {print $2 / r}' "$work/time")
  sys=$(awk -F': ' -v r="$runs" '/System time/ {print $2 / r}' "$work/time")
  # The wall-clock time as [h:]m:ss.ss, in seconds.
  wall=$(awk -F': ' -v r="$runs" '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); t = 0
    for (k = 1; k <= n; k++) t = t * 60 + p[k]; print t / r }' "$work/time")
  awk -v l="$label" -v i="$in_bytes" -v o="$out_bytes" -v r="$rss_kb" -v u="$user" -v s="$sys" \
      -v w="$wall" -v f="$findings" -v e="$engine" -v k="$with_checks" -v n="$runs" 'BEGIN {
    cpu = u + s; if (cpu < 0.0001) cpu = 0.0001
    rate = o / cpu / 1e9
    elapsed = w < 0.0001 ? 0.0001 : w
    printf "%-34s in %6.1f MB  out %6.1f MB  peak %6.1f MB  peak-in %6.1f MB  findings %7d  cpu %5.3f+%5.3f s  %6.3f GB/cpu_s  wall %6.3f s",
      l, i / 1e6, o / 1e6, r * 1024 / 1e6, (r * 1024 - i) / 1e6, f, u, s, rate, w
    user = u < 0.0001 ? 0.0001 : u
    if (e > 0)
      printf "  %4.2f of the engine (user time alone %4.2f, wall clock %4.2f)", rate / e, o / user / 1e9 / e,
        o / elapsed / 1e9 / e
    if (k > 0)
      printf "  %4.2f of the engine with checks (user time alone %4.2f, wall clock %4.2f)", rate / k,
        o / user / 1e9 / k, o / elapsed / 1e9 / k
    printf "  runs %d\n", n
  }'
}

bench=$build/bench/pelmora_bench
engine=0
with_checks=0
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -x "$bench" ]; then
  engine=$(engine_rate)
  with_checks=$(checks_rate)
  echo "engine alone (BM_EngineVsMemcpy): $engine GB/cpu_s;" \
    "engine with checks (BM_EngineWithChecks): $with_checks GB/cpu_s"
else
  echo "no $bench: no share of the engine's throughput is printed"
fi
for rows in 1000 10000 100000 1000000; do
  make_rows "$rows" "$work/rows.tsv"
  for block in all member constructor getset; do
    measure "$rows rows, --block $block" "$work/rows.tsv" --block "$block"
    if [ "$rows" = 100000 ] && [ "$block" = all ]; then
      OUT=/dev/null measure "$rows rows, --block all, /dev/null" "$work/rows.tsv" --block all
    fi
    if [ "$rows" = 1000000 ] && [ "$block" = all ]; then
      OUT=/dev/null measure "$rows rows, --block all, /dev/null" "$work/rows.tsv" --block all
      OUT=/dev/null measure "$rows rows, all, /dev/null, one thread" "$work/rows.tsv" --block all --one-thread
    fi
  done
  iconv -f UTF-8 -t CP932 "$work/rows.tsv" > "$work/rows.cp932.tsv"
  measure "$rows rows, cp932, --block all" "$work/rows.cp932.tsv" --encoding cp932
done

make_rows 1000000 "$work/rows.tsv" clean
measure "1000000 clean rows, --block all" "$work/rows.tsv" --block all
OUT=/dev/null measure "1000000 clean rows, all, /dev/null" "$work/rows.tsv" --block all
OUT=/dev/null measure "1000000 clean, /dev/null, one thread" "$work/rows.tsv" --block all --one-thread

# About 100 MB of rows: 2,400,000 rows of the mix.
make_rows 2400000 "$work/rows.tsv"
for block in all member getset; do
  measure "100 MB input, --block $block" "$work/rows.tsv" --block "$block"
  # The same without the kernel's copy of the output into the page cache, which any program
  # writing that file pays.
  if [ "$block" = all ]; then
    OUT=/dev/null measure "100 MB input, all, /dev/null" "$work/rows.tsv" --block all
  fi
done
measure "100 MB input, standard input" - "$work/rows.tsv"

if [ -x "$bench" ]; then
  echo "engine alone, same machine, right after: $(engine_rate) GB/cpu_s;" \
    "engine with checks: $(checks_rate) GB/cpu_s"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
