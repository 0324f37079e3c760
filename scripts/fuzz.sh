#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UBSan, libFuzzer),
# replays the inputs kept in fuzz/regressions/, then fuzzes each target for
# the given seconds (default 60) on a copy of its seed corpus. Exits non-zero
# on any crash, leak, time-out or memory blow-up; each failing input found is
# kept in fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(fuzz_response fuzz_document fuzz_climate fuzz_user_files)

bash scripts/install-deps.sh fuzz

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENTRELLE_FUZZ=ON \
  -DVENTRELLE_TESTS=OFF --log-level=WARNING
cmake --build build-fuzz --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
limits=(-timeout=5 -rss_limit_mb=1024 -detect_leaks=1)
failed=()

for target in "${targets[@]}"; do
  program=build-fuzz/fuzz/$target
  kept=fuzz/regressions/$target
  mkdir -p "$kept"
  mapfile -t regressions < <(find "$kept" -type f | sort)
  if [ ${#regressions[@]} -gt 0 ]; then
    if ! "$program" "${limits[@]}" "${regressions[@]}" \
      >"$work/$target-replay.log" 2>&1; then
      tail -n 40 "$work/$target-replay.log" >&2
      echo "$target: a kept input in $kept fails again" >&2
      failed+=("$target")
      continue
    fi
    echo "$target: ${#regressions[@]} kept inputs replayed"
  fi

  corpus=$work/$target/corpus
  artifacts=$work/$target/artifacts
  mkdir -p "$corpus" "$artifacts"
  cp fuzz/corpus/"${target#fuzz_}"/. "$corpus" -r
  log=$work/$target.log
  status=0
  timeout $((seconds + 120)) "$program" "${limits[@]}" \
    -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    for input in "$artifacts"/*; do
      [ -f "$input" ] || continue
      cp "$input" "$kept/"
      echo "$target: failing input kept as $kept/$(basename "$input")" >&2
    done
    echo "$target: FAILED (status $status)" >&2
    failed+=("$target")
    continue
  fi
  echo "$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" |
    tail -n 1), no failure"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
