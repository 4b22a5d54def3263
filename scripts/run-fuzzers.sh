#!/usr/bin/env bash
# Runs every libFuzzer target of a build for a bounded time each.
# FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
build=${1:?usage: run-fuzzers.sh BUILD_DIR}
seconds=${FUZZ_SECONDS:-20}
failed=0
ran=0
while IFS= read -r fuzzer; do
  [ -n "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name (${seconds}s)"
  if "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" >"$build/$name.log" 2>&1; then
    ran=$((ran + 1))
  else
    failed=$((failed + 1))
    tail -40 "$build/$name.log"
  fi
done < "$build/fuzzers.txt"
echo "fuzz targets run clean: $ran, with findings: $failed"
[ "$failed" -eq 0 ]
