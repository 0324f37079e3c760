#!/usr/bin/env bash
# Times ventrelle-report on a month at one observation a minute (44,640
# lines, about 15 MB) beside awk adding up one column of the same file, in one
# hyperfine run; then the peak resident memory of each mode and the sizes of
# what it wrote.
#   bench/report.sh [runs]     (default 30 timed runs per command)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
build=build-bench

bash scripts/install-deps.sh
bash scripts/install-deps.sh bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVENTRELLE_BENCH=ON -DVENTRELLE_TESTS=OFF >/dev/null
cmake --build "$build" --target ventrelle-report month-file

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
month="$work/WLL_2026-12.txt"
# December 2026 from its first minute, French time.
"$build/tools/month-file" 1796079600 44640 60 >"$month"
echo "monthly file: $(wc -l <"$month") lines, $(stat -c %s "$month") bytes"

report="$build/ventrelle-report"
# Every run finds the month changed, so that each one reads and writes it all.
hyperfine -N --warmup 3 --runs "$runs" --prepare "touch $month" \
  --export-markdown "$work/times.md" \
  -n "ventrelle-report (page)" "$report $month" \
  -n "ventrelle-report --csv (page and CSV)" "$report --csv $month" \
  -n "awk, one column" "awk -F; '{s+=\$2} END{print s}' $month"
cat "$work/times.md"

for mode in "" "--csv"; do
  touch "$month"
  kib=$(/usr/bin/time -f %M "$report" $mode "$month" 2>&1 >/dev/null)
  echo "peak RSS ${mode:-page only}: $kib KiB"
done
kib=$(/usr/bin/time -f %M awk -F';' '{s+=$2} END{print s}' "$month" 2>&1 >/dev/null |
  tail -1)
echo "peak RSS awk: $kib KiB"
for file in "$work"/WLL_2026-12.html "$work"/WLL_2026-12.csv; do
  echo "$(basename "$file"): $(stat -c %s "$file") bytes"
done
