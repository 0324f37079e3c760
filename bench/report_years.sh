#!/usr/bin/env bash
# Times ventrelle-report over 36 months at one observation a minute beside
# the current one (December 2026, 44,640 lines): the first run over all of
# them, then the usual run after one new line of the current month, beside
# the same run over a folder holding the current month alone.
#   bench/report_years.sh [runs]     (default 20 timed runs per command)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
build=build-bench

bash scripts/install-deps.sh
bash scripts/install-deps.sh bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVENTRELLE_BENCH=ON -DVENTRELLE_TESTS=OFF >/dev/null
cmake --build "$build" --target ventrelle-report month-file

# The months take the simulator minutes to make: they are made once, in
# parallel, and kept in the build folder for later runs of the script.
months="$build/bench-months"
mkdir -p "$months"
# December 2023 to November 2026, and December 2026, the current one, each
# from its first local minute (French time: UTC+2 from April to October,
# UTC+1 otherwise) to the next month's.
python3 - "$build/tools/month-file" "$months" <<'PY'
import calendar, os, subprocess, sys
program, folder = sys.argv[1], sys.argv[2]
def start(year, month):
    offset = 7200 if 4 <= month <= 10 else 3600
    return calendar.timegm((year, month, 1, 0, 0, 0)) - offset
months = [(2023, 12)] + [(y, m) for y in (2024, 2025, 2026)
                         for m in range(1, 13)]
running = []
def wait_first():
    process, done = running.pop(0)
    if process.wait() != 0:
        sys.exit(f"month-file failed for {done}")
    os.rename(done + ".part", done)
for year, month in months:
    name = f"{folder}/WLL_{year:04d}-{month:02d}.txt"
    if os.path.exists(name):
        continue
    following = (year + month // 12, month % 12 + 1)
    first, end = start(year, month), start(*following)
    with open(name + ".part", "wb") as out:
        running.append((subprocess.Popen(
            [program, str(first), str((end - first) // 60), "60"],
            stdout=out), name))
    if len(running) == 8:
        wait_first()
while running:
    wait_first()
PY

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
years="$work/years"
alone="$work/alone"
mkdir "$years" "$alone"
cp "$months"/WLL_*.txt "$years/"
cp "$months/WLL_2026-12.txt" "$alone/"
echo "months: $(ls "$years"/WLL_*.txt | wc -l), $(du -sh "$years" | cut -f1)"

report="$build/ventrelle-report"
first=$( { /usr/bin/time -f "%e s, peak RSS %M KiB" "$report" "$years" \
  >/dev/null; } 2>&1)
echo "first run over all the months: $first"
"$report" "$alone" >/dev/null
echo "written: $(ls "$years" | grep -v '^WLL_....-...txt$' | wc -l) files;" \
  "WLL_climat.txt $(stat -c %s "$years/WLL_climat.txt") bytes," \
  "WLL_2025.html $(stat -c %s "$years/WLL_2025.html") bytes," \
  "WLL_records.html $(stat -c %s "$years/WLL_records.html") bytes"

# Each timed run follows one more line of the current month, as the
# recorder writes it.
line() { tail -n 1 "$1/WLL_2026-12.txt" >>"$1/WLL_2026-12.txt"; }
export -f line
hyperfine -N --warmup 3 --runs "$runs" --export-markdown "$work/times.md" \
  --export-json "$work/times.json" \
  --prepare "bash -c 'line $alone'" -n "current month alone" \
  "$report $alone" \
  --prepare "bash -c 'line $years'" -n "36 months beside it" \
  "$report $years"
cat "$work/times.md"
python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
medians = [r["median"] * 1000 for r in results]
for r, m in zip(results, medians):
    print(f"median {r['command']}: {m:.1f} ms")
print(f"ratio of the medians: {medians[1] / medians[0]:.2f}")
PY
for folder in "$alone" "$years"; do
  line "$folder"
  kib=$(/usr/bin/time -f %M "$report" "$folder" 2>&1 >/dev/null)
  echo "peak RSS, one new line, $(basename "$folder"): $kib KiB"
done
