#!/usr/bin/env bash
# Builds the programs, starts the gateway simulator on a free loopback port
# with a simulated clock and runs the recorder in demo/ as a user and then a
# scheduler would: the first-run dialogue, then a run for every ten minutes of
# the last three days (the simulated clock moves on ten minutes per answer),
# and last the report of the month they recorded.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
demo="$root/demo"
step=600

bash scripts/build.sh

source scripts/simulator.sh
ready=
cleanup() {
  stop_simulator
  [ -z "$ready" ] || rm -f "$ready"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

rm -rf "$demo"
mkdir -p "$demo"
cp build/ventrelle build/ventrelle-report "$demo/"

# Three days back from now, but not before this month began: the monthly
# file is named after the computer's month.
now=$(date +%s)
start=$(((now - 3 * 86400) / step * step))
month_start=$(date -d "$(date +%Y-%m-01) 00:00" +%s)
[ "$start" -ge "$month_start" ] || start=$month_start
runs=$(((now - start) / step))

ready=$(mktemp)
start_simulator build/tools/gateway-sim "$ready" "$demo/gateway-sim.log" \
  --clock "$start" --step "$step"
address="127.0.0.1:$sim_port"

# The program's output goes through cat so that it does not clear the
# terminal, which would hide the dialogue.
echo
echo "== First run: no WLL_Config.txt yet; answering the prompt with $address"
echo
printf '%s\n' "$address" | (cd "$demo" && ./ventrelle) | cat
if [ ! -f "$demo/WLL_Config.txt" ]; then
  echo "The first run did not store the address; see $demo/gateway-sim.log." >&2
  exit 1
fi

echo
echo "== $runs more runs, as a scheduler starts them every ten minutes: each"
echo "   appends one line to the monthly file and shows nothing"
for _ in $(seq "$runs"); do
  (cd "$demo" && ./ventrelle </dev/null) | cat
done

shopt -s nullglob
monthly=("$demo"/WLL_[0-9][0-9][0-9][0-9]-[0-9][0-9].txt)
if [ ${#monthly[@]} -eq 0 ]; then
  echo "No monthly file was written; see $demo/gateway-sim.log." >&2
  exit 1
fi
for file in "${monthly[@]}"; do
  echo
  echo "== $(basename "$file"): $(($(wc -l <"$file") - 7)) observations; the header and the first three:"
  head -n 10 "$file" | tr -d '\r' | cut -c 1-120
done
stop_simulator

echo
echo "== The report: a page per month and the index"
(cd "$demo" && ./ventrelle-report)
page="${monthly[-1]%.txt}.html"
echo
echo "The demo folder is $demo: the programs, WLL_Config.txt, the monthly file"
echo "and gateway-sim.log (the requests the simulator served). Open the page:"
echo "$page"
