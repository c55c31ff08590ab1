#!/usr/bin/env bash
# Runs the link parser fuzzer for a bounded time (RAVIK_FUZZ_SECONDS, default
# 60) from the committed seed corpus.  New inputs go to a work folder in the
# build tree, never into the committed corpus.  Exit 77 (skipped) when the
# fuzzer could not be built here.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
if [ ! -x "$fuzzer" ]; then
  echo "link parser fuzzer not built (clang with libFuzzer missing): skipped"
  exit 77
fi
mkdir -p "$work"
exec "$fuzzer" -max_total_time="${RAVIK_FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=1024 \
  -max_len=262144 -print_final_stats=1 "$work" "$seeds"
