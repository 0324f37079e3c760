#!/usr/bin/env bash
# Builds the programs, starts the gateway simulator on a free loopback port
# with a simulated clock and runs the recorder in demo/ as a user and then a
# scheduler would: the first-run dialogue, then a run for every ten minutes of
# the last three whole days, station time (the simulated clock moves on ten
# minutes per answer), and last the report of the months they recorded.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
demo="$root/demo"
step=600

bash scripts/build.sh

source scripts/simulator.sh
ready=
zones=
cleanup() {
  stop_simulator
  [ -z "$ready" ] || rm -f "$ready"
  [ -z "$zones" ] || rm -rf "$zones"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

rm -rf "$demo"
mkdir -p "$demo"
cp build/ventrelle build/ventrelle-report "$demo/"

# The three days before today in the station's time, from midnight to
# midnight, whichever months they fall in.
if [ ! -e /usr/share/zoneinfo/Europe/Paris ]; then
  echo "The demo needs the station's time zone, Europe/Paris (package tzdata)." >&2
  exit 1
fi
today=$(TZ=Europe/Paris date +%F)
start=$(TZ=Europe/Paris date -d "$today 00:00 3 days ago" +%s)
end=$(TZ=Europe/Paris date -d "$today 00:00" +%s)
runs=$(((end - start) / step))
month_start=$(TZ=Europe/Paris date -d "${today:0:7}-01 00:00" +%s)

# zone_file FILE OFFSET: a time zone whose clock is OFFSET seconds ahead of
# UTC, in the form the C library reads from TZ.
zone_file() {
  local offset=$(($2 & 0xFFFFFFFF)) byte
  {
    printf 'TZif'
    printf '\0%.0s' {1..32}
    printf '\0\0\0\1\0\0\0\5'
    for byte in 24 16 8 0; do
      printf '%b' "$(printf '\\x%02x' $(((offset >> byte) & 255)))"
    done
    printf '\0\0DEMO\0'
  } >"$1"
}

# The recorder names the monthly file after the computer's month: each run
# is given a zone whose clock reads the 15th of the month of the line it
# records.
zones=$(mktemp -d)
now=$(date +%s)
first_month=$(TZ=Europe/Paris date -d "@$start" +%Y-%m)
for month in "$first_month" "${today:0:7}"; do
  zone_file "$zones/$month" $(($(date -u -d "$month-15 12:00" +%s) - now))
done
# zone_of TIME: the zone of the run that records the line of TIME.
zone_of() {
  if [ "$1" -lt "$month_start" ]; then
    echo "$zones/$first_month"
  else
    echo "$zones/${today:0:7}"
  fi
}

ready=$(mktemp)
# The first run's address test takes an answer before the first line's.
start_simulator build/tools/gateway-sim "$ready" "$demo/gateway-sim.log" \
  --clock $((start - step)) --step "$step"
address="127.0.0.1:$sim_port"

# The program's output goes through cat so that it does not clear the
# terminal, which would hide the dialogue.
echo
echo "== First run: no WLL_Config.txt yet; answering the prompt with $address"
echo
printf '%s\n' "$address" | (cd "$demo" && TZ=$(zone_of "$start") ./ventrelle) | cat
if [ ! -f "$demo/WLL_Config.txt" ]; then
  echo "The first run did not store the address; see $demo/gateway-sim.log." >&2
  exit 1
fi

echo
echo "== $((runs - 1)) more runs, as a scheduler starts them every ten minutes:"
echo "   each appends one line to its month's file and shows nothing"
for ((time = start + step; time < end; time += step)); do
  (cd "$demo" && TZ=$(zone_of "$time") ./ventrelle </dev/null) | cat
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
echo "The demo folder is $demo: the programs, WLL_Config.txt, the monthly"
echo "files, the pages and gateway-sim.log (the requests the simulator served)."
echo "Open the page:"
echo "$page"
