#!/usr/bin/env bash
# Runs every Google Benchmark executable of a build.
set -euo pipefail
build=${1:?usage: run-benchmarks.sh BUILD_DIR}
find "$build" -type f -name '*_bench' -perm -u+x | sort | while read -r bench; do
  echo "== $(basename "$bench")"
  "$bench" --benchmark_counters_tabular=true
done
