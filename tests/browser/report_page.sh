#!/usr/bin/env bash
# The demo's page in a real browser: records three days at ten-minute steps
# from the gateway simulator's clock, writes the report, and checks the page
# and the index in headless Chromium (status 77, skipped, without one).
#   report_page.sh RECORDER REPORT GATEWAY_SIM CHECK_PAGE OUT_FOLDER
set -euo pipefail
recorder=$1 report=$2 simulator=$3 check_page=$4 out=$5

rm -rf "$out"
mkdir -p "$out/demo"
cp "$recorder" "$report" "$out/demo/"
source "$(dirname "$0")/../../scripts/simulator.sh"
trap stop_simulator EXIT

# The month's file is named after the computer's clock: record the first
# three days of its month, from midnight station time. The clock is read in
# UTC, and a run that would straddle a month change waits for the new month,
# so that every line lands in the one file this month names.
export TZ=UTC
now=$(date +%s)
next_month=$(date -d "$(date +%Y-%m-01) +1 month" +%s)
if [ $((next_month - now)) -lt 120 ]; then sleep $((next_month - now + 1)); fi
start=$(date +%Y-%m-01T00:00)
start_simulator "$simulator" "$out/sim.out" "$out/sim.log" \
  --clock "$start" --step 600
printf '127.0.0.1:%s\r\n' "$sim_port" >"$out/demo/WLL_Config.txt"
for _ in $(seq 432); do
  (cd "$out/demo" && ./"$(basename "$recorder")" </dev/null >/dev/null)
done
stop_simulator

(cd "$out/demo" && ./"$(basename "$report")")
page=$(ls "$out"/demo/WLL_[0-9][0-9][0-9][0-9]-[0-9][0-9].html)
status=0
python3 "$check_page" "$page" --png "$out/page.png" --window-size 1120,2400 \
  --self-contained --expect "svg.chart >= 8" --expect "svg.chart title >= 8" \
  --expect "svg.chart desc >= 8" --expect "svg.chart polyline >= 8" \
  --expect "table.days tbody tr = 3" --expect "script = 0" \
  --expect-text "Relevés de" --expect-text "Rose des vents" || status=$?
[ "$status" -eq 0 ] || exit "$status"
python3 "$check_page" "$out/demo/WLL_index.html" --self-contained \
  --expect "table.months tbody tr = 2" --min-ink 500
