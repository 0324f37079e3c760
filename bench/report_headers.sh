#!/usr/bin/env bash
# Times ventrelle-report on monthly files whose header block is the costliest
# to read: what the recorder writes from the widest answer it takes, 64
# outdoor suites with every reading, and 4 MiB headers made by hand (title
# cells padded wide, unmatched titles, nothing but sensor labels, both), with
# each run's peak resident memory (GNU time, %M).
#   bench/report_headers.sh [runs]     (default 5 runs per file)
# REPORT=program times another build of the report, FILES="NAME..." only
# those files; each run is held to 16 GiB of address space and 10 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=build-bench

bash scripts/install-deps.sh
bash scripts/install-deps.sh bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVENTRELLE_BENCH=ON -DVENTRELLE_TESTS=OFF >/dev/null
cmake --build "$build" --target ventrelle ventrelle-report gateway-sim
report=$(realpath "${REPORT:-$build/ventrelle-report}")

work=$(mktemp -d)
source scripts/simulator.sh
trap 'stop_simulator; rm -rf "$work"' EXIT

# recorded NAME: the monthly file the recorder writes from the answer
# $work/NAME.json, as $work/NAME/WLL_2026-12.txt.
recorded() {
  start_simulator "$build/tools/gateway-sim" "$work/sim.out" "$work/sim.log" \
    --document "$work/$1.json"
  mkdir "$work/run"
  cp "$build/ventrelle" "$work/run/"
  printf '127.0.0.1:%s\r\n' "$sim_port" >"$work/run/WLL_Config.txt"
  "$work/run/ventrelle" </dev/null >/dev/null
  stop_simulator
  mkdir "$work/$1"
  mv "$work"/run/WLL_????-??.txt "$work/$1/WLL_2026-12.txt"
  rm -rf "$work/run"
}

# answer NAME COUNT RECORD: COUNT records RECORD, whose "N" is its number.
# The recorder refuses an answer of more than 64 records.
answer() {
  awk -v n="$2" -v record="$3" 'BEGIN {
    printf "{\"data\":{\"ts\":1798761600,\"conditions\":["
    for (i = 1; i <= n; ++i) {
      r = record; gsub(/N/, i, r)
      printf "%s%s", (i > 1 ? "," : ""), r
    }
    printf "]}}"
  }' >"$work/$1.json"
}

readings=$(sed -n '/TAB_CLES_1\[\]/,/};/p' src/recordfile/catalogue.cpp |
  grep -o '"[a-z0-9_]*"' | sed 's/$/:1/' | paste -sd, -)
answer iss-64 64 "{\"lsid\":N,\"data_structure_type\":1,\"txid\":1,$readings}"
recorded iss-64

# The same file with each title cell padded to fill a 4 MiB header.
mkdir "$work/iss-64-wide"
awk -v width=410 'BEGIN { FS = OFS = ";" }
  NR >= 3 && NR <= 6 {
    for (i = 2; i < NF; ++i) {
      while (length($i) < width) $i = $i " "
    }
  }
  { print }' "$work/iss-64/WLL_2026-12.txt" >"$work/iss-64-wide/WLL_2026-12.txt"

# header NAME LABELS TITLE COUNT: a header whose station line holds LABELS
# outdoor suites and whose title rows hold COUNT cells TITLE.
header() {
  mkdir "$work/$1"
  awk -v labels="$2" -v title="$3" -v n="$4" 'BEGIN {
    printf "                ;"
    for (i = 1; i <= labels; ++i) printf "ISS %d ;%d;", i, i
    printf "\r\n----------------;\r\n"
    for (row = 0; row < 4; ++row) {
      printf (row == 0 ? "   Date/Heure   ;" : "                ;")
      for (i = 0; i < n; ++i) printf "%s", title
      printf "\r\n"
    }
    printf "----------------;\r\n"
  }' >"$work/$1/WLL_2026-12.txt"
}

header unmatched-4mib 1 'x;' 524288
header labels-4mib 200000 '' 0
header labels-unmatched 20000 'x;' 170000

printf '| file | header bytes | outcome | median s | max s | peak RSS KiB |\n'
printf '|---|---|---|---|---|---|\n'
for name in ${FILES:-iss-64 iss-64-wide unmatched-4mib labels-4mib \
  labels-unmatched}; do
  month="$work/$name/WLL_2026-12.txt"
  header_bytes=$(head -n 7 "$month" | wc -c)
  times=()
  peak=0
  for _ in $(seq "$runs"); do
    rm -f "$work/$name"/*.html
    status=0
    (
      ulimit -v $((16 << 20))
      exec /usr/bin/time -f '%e %M' -o "$work/time" timeout 600 \
        "$report" "$month" >/dev/null 2>"$work/err"
    ) || status=$?
    read -r seconds rss < <(tail -n 1 "$work/time")
    times+=("$seconds")
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  if [ "$status" -eq 0 ]; then
    outcome="page written"
  else
    outcome="$status: $(grep -v '^Command' "$work/err" | head -n 1 |
      sed 's/^[^:]*: //')"
  fi
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
  printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$header_bytes" \
    "$outcome" "$median" "$(tail -n 1 <<<"$sorted")" "$peak"
done
