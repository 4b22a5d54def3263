#!/usr/bin/env bash
# Measures the CPU the console uses while it idles on the internal-clock run
# screen: the console runs in tmux on a fixture show, F5 opens the run screen,
# and utime + stime of /proc/<pid>/stat (all threads, the tick thread
# included) are read at the start and the end of the interval.
#   scripts/measure-idle-cpu.sh <dimoria> <dimoria-fixture-show> [seconds] [run]
# With "run" as fourth argument program 1 is started first, so the figure is
# that of a running show.
set -u
dimoria=$(realpath "$1")
fixture=$(realpath "$2")
seconds=${3:-10}
mode=${4:-idle}
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/e2e/tmux_harness.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"; tmx_cleanup' EXIT
export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=$home"
"$fixture" "$home" || { echo "no fixture show" >&2; exit 1; }
tmx_start "$dimoria"
tmx_wait_for '編集メニュー' 20 || tmx_fail "no main menu"
tmx_send F5
tmx_wait_for '内部クロック実行' || tmx_fail "no run screen"
if [ "$mode" = run ]; then
  tmx_send F5
  tmx_wait_for ' Run  ' || tmx_fail "program 1 did not start"
fi
pane=$(tmx display-message -p -t "$TMX_SESSION" '#{pane_pid}')
pid=$(pgrep -x -P "$pane" "$(basename "$dimoria")" | head -n1)
[ -n "$pid" ] || tmx_fail "no console process"
sleep 1
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
start=$(ticks)
t0=$(date +%s.%N)
sleep "$seconds"
end=$(ticks)
t1=$(date +%s.%N)
awk -v a="$start" -v b="$end" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v mode="$mode" 'BEGIN {
  cpu = (b - a) / hz
  wall = t1 - t0
  printf "run screen (%s): %.2f s CPU in %.2f s = %.2f %% of one core\n", mode, cpu, wall, 100 * cpu / wall
}'
tmx_send Escape
