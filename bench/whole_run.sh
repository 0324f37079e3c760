#!/usr/bin/env bash
# Times whole recording runs of the Release program against the gateway
# simulator on the loopback interface, beside curl and the minimal C client
# (bench/reference_client.c) making the same request, with hyperfine; then
# the peak resident memory of each, and the run's cost when the month's file
# is new, small, or 100 MB long.
#   bench/whole_run.sh [runs]     (default 300 timed runs per command)
# LINK_OPTIONS="-static-libstdc++ -static-libgcc" bench/whole_run.sh links
# the program with those options added, to measure a change of its link line.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-300}
rss_runs=20
build=build-bench

bash scripts/install-deps.sh bench

link_options=${LINK_OPTIONS:-}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVENTRELLE_BENCH=ON -DVENTRELLE_TESTS=OFF \
  -DVENTRELLE_BENCH_LINK_OPTIONS="${link_options// /;}" >/dev/null
cmake --build "$build" --target ventrelle gateway-sim reference_client

work=$(mktemp -d)
source scripts/simulator.sh
trap 'stop_simulator; rm -rf "$work"' EXIT

start_simulator "$build/tools/gateway-sim" "$work/sim.out" "$work/sim.log" \
  --document tests/fixtures/gateway/two-iss-baro-indoor.json
port=$sim_port
url="http://127.0.0.1:$port/v1/current_conditions"

# The month's file as the program names it; a run across the turn of a month
# would only make one more new file.
month=WLL_$(date +%Y-%m).txt
for folder in new small large; do
  mkdir -p "$work/$folder"
  cp "$build/ventrelle" "$work/$folder/"
  printf '127.0.0.1:%s\r\n' "$port" >"$work/$folder/WLL_Config.txt"
done
"$work/small/ventrelle"
if [ "$(wc -l <"$work/small/$month")" -ne 8 ]; then
  echo "The program recorded nothing; see $work/sim.log" >&2
  exit 1
fi
line=$(tail -n 1 "$work/small/$month")
{
  head -n 7 "$work/small/$month"
  awk -v line="$line" -v count=$((100 * 1024 * 1024 / (${#line} + 1))) \
    'BEGIN { for (i = 0; i < count; ++i) print line }'
} >"$work/large/$month"
large_before=$(stat -c %s "$work/large/$month")

# In rounds, each command in turn, so that a change of the machine's load
# during the benchmark weighs on every command alike.
rounds=10
for round in $(seq "$rounds"); do
  hyperfine -N --style none --warmup 5 --runs $(((runs + rounds - 1) / rounds)) \
    --export-json "$work/times-$round.json" \
    --prepare true --prepare true --prepare true \
    --prepare "rm -f $work/new/$month" --prepare true \
    -n "reference C client" \
    "$build/bench/reference_client 127.0.0.1 $port $work/reference.txt" \
    -n "curl" "curl -s -o /dev/null $url" \
    -n "ventrelle, small file" "$work/small/ventrelle" \
    -n "ventrelle, new file" "$work/new/ventrelle" \
    -n "ventrelle, 100 MB file" "$work/large/ventrelle" >/dev/null
  echo "round $round of $rounds done"
done

if [ "$(stat -c %s "$work/large/$month")" -le "$large_before" ]; then
  echo "The runs on the 100 MB file recorded nothing" >&2
  exit 1
fi

peak() {
  local most=0 kb
  for _ in $(seq "$rss_runs"); do
    kb=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
    [ "$kb" -gt "$most" ] && most=$kb
  done
  echo "$most"
}
rss_reference=$(peak "$build/bench/reference_client" 127.0.0.1 "$port" \
  "$work/reference.txt")
rss_curl=$(peak curl -s -o /dev/null "$url")
rss_small=$(peak "$work/small/ventrelle")
rss_large=$(peak "$work/large/ventrelle")

echo
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' \
  /proc/cpuinfo | head -n 1); LANG=${LANG:-} LC_ALL=${LC_ALL:-};" \
  "extra link options: ${link_options:-none}"
python3 - "$work" "$rss_reference" "$rss_curl" "$rss_small" \
  "$rss_large" <<'PY'
import glob, json, math, statistics, sys
results = {}
for path in sorted(glob.glob(sys.argv[1] + "/times-*.json")):
    for r in json.load(open(path))["results"]:
        results.setdefault(r["command"], []).extend(r["times"])
results = {name: {"times": t, "median": statistics.median(t),
                  "mean": statistics.mean(t), "min": min(t),
                  "stddev": statistics.stdev(t)}
           for name, t in results.items()}
rss = dict(zip(["reference C client", "curl", "ventrelle, small file",
                "ventrelle, 100 MB file"], sys.argv[2:]))
ref = results["reference C client"]
print()
print("| command | median ms | mean ms | min ms | sd ms | median vs C client"
      " | peak RSS KiB |")
print("|---|---|---|---|---|---|---|")
for name, r in results.items():
    print(f"| {name} | {r['median']*1e3:.3f} | {r['mean']*1e3:.3f} | "
          f"{r['min']*1e3:.3f} | {r['stddev']*1e3:.3f} | "
          f"{r['median']/ref['median']:.2f} | {rss.get(name, '')} |")
run = results["ventrelle, small file"]
curl = results["curl"]
print()
# Medians, since other work on a shared machine gives long outliers.
print(f"full run / C client: {run['median']/ref['median']:.2f} by median, "
      f"{run['mean']/ref['mean']:.2f} by mean (target 1.3 or less)")
print(f"full run / curl: {run['median']/curl['median']:.2f} by median "
      "(target below 1)")
print(f"peak RSS of the run: {rss['ventrelle, small file']} KiB "
      "(target below 4096)")
for other in ["ventrelle, new file", "ventrelle, 100 MB file"]:
    o = results[other]
    se = math.sqrt(o["stddev"]**2 / len(o["times"]) +
                   run["stddev"]**2 / len(run["times"])) * 1e3
    print(f"{other} minus small file: "
          f"{(o['median'] - run['median'])*1e3:+.3f} ms by median, "
          f"{(o['mean'] - run['mean'])*1e3:+.3f} ms by mean "
          f"(standard error {se:.3f} ms)")
PY
