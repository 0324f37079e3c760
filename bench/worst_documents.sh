#!/usr/bin/env bash
# Times whole recording runs of the Release program on the costliest bodies a
# gateway can send within the 8 MiB body limit (empty objects, distinct
# members, nesting, bare numbers), and on the largest of them the reader
# still accepts, with each run's peak resident memory (GNU time, %M).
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
# The largest accepted: 500000 values in all, with the root, "x" and the
# 7 values of "data".
array_body empty-objects-kept 499991 '{}'
members_body distinct-members-kept 499992
array_body numbers-kept 499991 '0'

printf '| body | size | outcome | median s | max s | peak RSS KiB |\n'
printf '|---|---|---|---|---|---|\n'
for body in empty-objects distinct-members nested-objects nested-arrays \
  numbers empty-objects-kept distinct-members-kept numbers-kept; do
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
