#!/usr/bin/env bash
# Runs one fuzzer for a bounded time (RAVIK_FUZZ_SECONDS, default 60) from its
# committed seed corpus and prints its speed.  New inputs go to a work folder
# in the build tree, never into the committed corpus; so does the input of a
# crash (crash-<hash>), which then belongs in the corpus as a regression case.  Exit 77 (skipped) when
# the fuzzer could not be built here.
# Usage: run-fuzzer.sh <fuzzer> <seed folder> <work folder>
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
if [ ! -x "$fuzzer" ]; then
  echo "$(basename "$fuzzer") not built (clang with libFuzzer missing): skipped"
  exit 77
fi
mkdir -p "$work/corpus"
log="$work/last-run.log"
status=0
"$fuzzer" -max_total_time="${RAVIK_FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix="$work/" -max_len=262144 -print_final_stats=1 "$work/corpus" "$seeds" > "$log" 2>&1 || status=$?
tail -n 40 "$log"
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
echo "$(basename "$fuzzer"): ${runs:-?} runs, ${speed:-?} executions per second"
exit "$status"
