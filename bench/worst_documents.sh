#!/usr/bin/env bash
# Times whole recording runs of the Release program on the costliest bodies a
# gateway can send within the 8 MiB body limit (empty objects, distinct
# members, nesting, bare numbers, station records), and on the largest of
# them the reader still accepts, with each run's peak resident memory (GNU
# time, %M).
#   bench/worst_documents.sh [runs]     (default 5 runs per body)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=build-bench

bash scripts/install-deps.sh
bash scripts/install-deps.sh bench

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVENTRELLE_BENCH=ON -DVENTRELLE_TESTS=OFF
cmake --build "$build" --target ventrelle gateway-sim

work=$(mktemp -d)
source scripts/simulator.sh
trap 'stop_simulator; rm -rf "$work"' EXIT

limit=$((8 * 1024 * 1024))
data='"data":{"ts":1593335885,"conditions":[{"lsid":1,"data_structure_type":4,"temp_in":70}]}'

# body NAME COUNT PIECE: {"x":[PIECE,PIECE,...],"data":{...}} with COUNT
# pieces, or as many as fit in the limit when COUNT is 0.
array_body() {
  awk -v n="$2" -v piece="$3" -v limit="$limit" -v data="$data" 'BEGIN {
    head = "{\"x\":["; tail = "]," data "}"
    room = limit - length(head) - length(tail) + 1
    if (n == 0) n = int(room / (length(piece) + 1))
    printf "%s%s", head, piece
    for (i = 1; i < n; ++i) printf ",%s", piece
    printf "%s", tail
  }' >"$work/$1.json"
}

# Members "0":0, "1":0, ... before "data".
members_body() {
  awk -v n="$2" -v limit="$limit" -v data="$data" 'BEGIN {
    size = 2 + length(data)
    printf "{"
    for (i = 0; n == 0 || i < n; ++i) {
      member = "\"" i "\":0,"
      if (size + length(member) > limit) break
      printf "%s", member
      size += length(member)
    }
    printf "%s}", data
  }' >"$work/$1.json"
}

# {"data":{"ts":…,"conditions":[RECORD,RECORD,...]}} with COUNT records, or
# as many as fit in the limit when COUNT is 0.
records_body() {
  awk -v n="$2" -v piece="$3" -v limit="$limit" 'BEGIN {
    head = "{\"data\":{\"ts\":1593335885,\"conditions\":["; tail = "]}}"
    room = limit - length(head) - length(tail) + 1
    if (n == 0) n = int(room / (length(piece) + 1))
    printf "%s%s", head, piece
    for (i = 1; i < n; ++i) printf ",%s", piece
    printf "%s", tail
  }' >"$work/$1.json"
}

nested_body() {
  awk -v piece="$2" -v limit="$limit" 'BEGIN {
    n = int(limit / length(piece))
    for (i = 0; i < n; ++i) printf "%s", piece
  }' >"$work/$1.json"
}

array_body empty-objects 0 '{}'
members_body distinct-members 0
nested_body nested-objects '{"":'
nested_body nested-arrays '['
array_body numbers 0 '0'
# A gateway's outdoor suite, as it sends it.
iss='{"lsid":242741,"data_structure_type":1,"txid":1,"temp":66.9,"hum":61.3,"dew_point":53.1,"wet_bulb":57.4,"heat_index":66.4,"wind_chill":66.9,"thw_index":66.4,"thsw_index":78.0,"wind_speed_last":5.0,"wind_dir_last":159,"wind_speed_avg_last_1_min":4.87,"wind_dir_scalar_avg_last_1_min":184,"wind_speed_avg_last_2_min":4.43,"wind_dir_scalar_avg_last_2_min":208,"wind_speed_hi_last_2_min":10.0,"wind_dir_at_hi_speed_last_2_min":214,"wind_speed_avg_last_10_min":3.18,"wind_dir_scalar_avg_last_10_min":203,"wind_speed_hi_last_10_min":10.0,"wind_dir_at_hi_speed_last_10_min":214,"rain_size":2,"rain_rate_last":0,"rain_rate_hi":0,"rainfall_last_15_min":0,"rain_rate_hi_last_15_min":0,"rainfall_last_60_min":0,"rainfall_last_24_hr":9,"rain_storm":34,"rain_storm_start_at":1593206161,"solar_rad":802,"uv_index":5.0,"rx_state":0,"trans_battery_flag":0,"rainfall_daily":0,"rainfall_monthly":334,"rainfall_year":1703,"rain_storm_last":46,"rain_storm_last_start_at":1592308741,"rain_storm_last_end_at":1592553661}'
records_body iss-records 0 "$iss"
# The largest accepted: 500000 values in all, with the root, "x" and the
# 7 values of "data".
array_body empty-objects-kept 499991 '{}'
members_body distinct-members-kept 499992
array_body numbers-kept 499991 '0'
records_body iss-records-kept 64 "$iss"

printf '| body | size | outcome | median s | max s | peak RSS KiB |\n'
printf '|---|---|---|---|---|---|\n'
for body in empty-objects distinct-members nested-objects nested-arrays \
  numbers iss-records empty-objects-kept distinct-members-kept numbers-kept \
  iss-records-kept; do
  start_simulator "$build/tools/gateway-sim" "$work/sim.out" "$work/sim.log" \
    --document "$work/$body.json"
  port=$sim_port
  folder=$work/run
  times=()
  peak=0
  for _ in $(seq "$runs"); do
    rm -rf "$folder"
    mkdir "$folder"
    cp "$build/ventrelle" "$folder/"
    printf '127.0.0.1:%s\r\n' "$port" >"$folder/WLL_Config.txt"
    status=0
    /usr/bin/time -f '%e %M' -o "$work/time" "$folder/ventrelle" \
      >"$work/out" 2>"$work/err" </dev/null || status=$?
    read -r seconds rss < <(tail -n 1 "$work/time")
    times+=("$seconds")
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  if [ "$status" -eq 0 ] && compgen -G "$folder/WLL_????-??.txt" >/dev/null; then
    outcome=recorded
  else
    outcome="$status: $(sed -n 2p "$work/err")"
  fi
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
  printf '| %s | %s | %s | %s | %s | %s |\n' "$body" \
    "$(stat -c %s "$work/$body.json")" "$outcome" "$median" \
    "$(tail -n 1 <<<"$sorted")" "$peak"
  stop_simulator
done
