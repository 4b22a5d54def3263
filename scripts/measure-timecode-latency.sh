#!/usr/bin/env bash
# Measures how closely a program armed on the external clock follows
# Art-Net timecode: the console (BUILD's dimoria) runs program 4 of the
# fixture show (a cut every 1.5 s) armed on main menu F6, a sender inside
# this script sends 30 fps Art-Net timecode to 127.0.0.1 for MINUTES
# (default 10), then twenty locates; an sACN receiver on a loopback address
# takes the levels with kernel receive timestamps. Goals: each cut within
# one tick (20 ms) of the frame that passes its time arriving (p99), no
# drift, each locate's look on the wire within two ticks.
#
#   scripts/measure-timecode-latency.sh BUILD [MINUTES]
#
# Needs UDP port 6454 free on this machine.
set -euo pipefail
build=${1:?usage: measure-timecode-latency.sh BUILD [MINUTES]}
minutes=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../tests/e2e"
source "$e2e/tmux_harness.sh"
work=$(mktemp -d)
receiver=""
sender=""
trap '[ -n "$sender" ] && kill "$sender" 2>/dev/null; [ -n "$receiver" ] && kill "$receiver" 2>/dev/null; tmx_cleanup; rm -rf "$work"' EXIT

address="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
"$build/shell/dimoria-fixture-show" "$work" timecode
cat >"$work/dimoria.toml" <<TOML
[dmx]
output = "sacn"
[sacn]
destinations = ["$address"]
[artnet]
interface = "lo"
input_allow = ["127.0.0.1"]
[timecode]
source = "artnet"
fps = 30
TOML
python3 "$here/timecode_latency.py" receive "$address" 5568 "$work/capture" &
receiver=$!
export TMX_ENV="DIMORIA_HOME=$work XDG_STATE_HOME=$work/state"
tmx_start "$build/shell/dimoria"
tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
tmx_send F6
tmx_wait_for '外部クロック実行' || tmx_fail "no external-clock screen"
tmx_send Down Down Down F5
tmx_wait_for 'ARM' || tmx_fail "program 4 not armed"

# The run from 0, then locates to 0.3 s after lines, alternately lit and dark.
segments=("0:$((minutes * 60000))")
for j in $(seq 1 20); do
  segments+=("$(( (1500 * (j * 7 % 400 + 1)) + 300 )):1000")
done
TIMECODE_SEND_LOG="$work/sent" python3 "$e2e/timecode_sender.py" artnet 127.0.0.1:6454 30 \
  "${segments[@]}" >/dev/null &
sender=$!
wait "$sender"
sender=""
sleep 0.5
tmx_send Escape
tmx_wait_for '終了してもいいですか' && tmx_send y Enter
kill "$receiver" 2>/dev/null || true
receiver=""
python3 "$here/timecode_latency.py" analyse "$work/sent" "$work/capture" 1
