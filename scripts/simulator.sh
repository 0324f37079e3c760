# shellcheck shell=bash
# The gateway simulator in the background of a script, on a free loopback
# port: sourced by the demo, the benchmarks and the browser test.

sim_pid=
sim_port=

# start_simulator PROGRAM OUT LOG [OPTION...]: starts the simulator PROGRAM
# with its standard output in OUT and its log in LOG, and sets sim_port once
# it says where it listens. Fails when it ends first or stays silent for ten
# seconds.
start_simulator() {
  local program=$1 out=$2 log=$3
  shift 3
  "$program" --port 0 "$@" >"$out" 2>"$log" &
  sim_pid=$!
  sim_port=
  for _ in $(seq 100); do
    sim_port=$(sed -n 's/^listening on .*:\([0-9][0-9]*\)$/\1/p' "$out")
    [ -n "$sim_port" ] && return 0
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      echo "The gateway simulator did not start:" >&2
      cat "$log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "The gateway simulator did not report its port in time." >&2
  return 1
}

stop_simulator() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
  fi
}
