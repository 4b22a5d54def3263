#!/usr/bin/env bash
# Times a fresh clone to the console's first screen: clones REPO into a
# temporary directory, runs `make run` in a tmux terminal and stops the
# clock when the first question of a fresh show is on the screen.
#
#   scripts/measure-first-start.sh REPO [JOBS] [CPUS]
#
# CPUS (for example 0,1) pins the whole build to those processors with
# taskset, as on a smaller machine.
set -euo pipefail
repo=${1:?usage: measure-first-start.sh REPO [JOBS] [CPUS]}
jobs=${2:-$(nproc)}
cpus=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
source "$here/../tests/e2e/tmux_harness.sh"
trap 'tmx_cleanup; rm -rf "$work"' EXIT
TMX_TIMEOUT=1800

pin=""
[ -n "$cpus" ] && pin="taskset -c $cpus"
start=$(date +%s.%N)
git clone -q "$repo" "$work/clone"
export TMX_ENV="DIMORIA_HOME=$work/show"
tmx_start "cd $work/clone && $pin make run JOBS=$jobs"
if ! tmx_wait_for 'データファイルが読み込めません' "$TMX_TIMEOUT"; then
  tmx_fail "no first screen"
fi
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v j="$jobs" -v c="${cpus:+, cpus $cpus}" \
  'BEGIN { printf "first screen after %.1f s (jobs %s%s)\n", e - s, j, c }'
