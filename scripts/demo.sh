#!/usr/bin/env bash
# Starts the demo: ravik-sim with its demo world (when built) and ravik pointed at it.
set -euo pipefail
build="$1"
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$build/bin"
sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -x "$bin/ravik-sim" ]; then
  state="${RAVIK_DEMO_STATE:-$HOME/.cache/ravik-demo}"
  mkdir -p "$state"
  "$bin/ravik-sim" --world "$top/tools/sim/demo-world.json" --state "$state" &
  sim_pid=$!
  sleep 1
  export RAVIK_CLOUD_HOST=127.0.0.1 RAVIK_CA_FILE="$state/ca.pem"
  [ -f "$state/demo-account.txt" ] && cat "$state/demo-account.txt"
fi
"$bin/ravik" "$@"
