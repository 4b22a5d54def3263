#!/usr/bin/env bash
# Measures what the stage sees: the console's sACN output on a receiver that
# takes the kernel's receive timestamps (SO_TIMESTAMPNS), inside a network
# namespace of its own with only the loopback interface. The console plays a
# 5 s linear fade of channel 1 on universe 1 (unicast to 127.0.0.1) in tmux;
# QLC+ (Debian's qlcplus, installed here when missing, never a dependency of
# the console) plays the same fade in the same run, headless.
#
#   scripts/measure-wire.sh BUILD_DIR [load] [nort] [noqlcplus] [span=S] [idle=S]
#
#   load       every core busy with stress-ng --cpu <cores> (installed when missing)
#   nort       the console without real-time priority (CAP_SYS_NICE dropped,
#              RLIMIT_RTPRIO 0), as a unit without LimitRTPRIO runs it
#   noqlcplus  the console alone
#   span=S     seconds the show plays from its start before the hold (default 12)
#   idle=S     seconds of each idle window (main menu, run screen; default 10)
# WIRE_KEEP=DIR keeps the raw figures (received, samples, marks) there.
#
# Prints per source: packets/s, wire lateness (gap - 20 ms) p50/p99/max, the
# fade's duration on the wire, the keep-alive gaps while the output is held
# (console), CPU of the process and of each thread during the fade and idle,
# the bytes per second written to the terminal, and the ratios to QLC+.
# Needs root (the namespace; stress-ng and qlcplus installs). A measuring
# tool, not a test.
set -u
if [ $# -lt 1 ]; then
  sed -n '2,/^set -u/p' "$0" | sed 's/^# \{0,1\}//;/^set -u/d' >&2
  exit 2
fi
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")/.." && pwd)
load=0 rt=1 peer=1 span=12 idle=10
for a in "$@"; do
  case "$a" in
    load) load=1 ;;
    nort) rt=0 ;;
    noqlcplus) peer=0 ;;
    span=*) span=${a#span=} ;;
    idle=*) idle=${a#idle=} ;;
    *) echo "measure-wire.sh: unknown argument: $a" >&2; exit 2 ;;
  esac
done
dimoria=$build/shell/dimoria
fixture=${WIRE_FIXTURE:-$build/shell/dimoria-fixture-show}
[ -x "$dimoria" ] || { echo "no console at $dimoria" >&2; exit 1; }
[ -x "$fixture" ] || { echo "no dimoria-fixture-show at $fixture (WIRE_FIXTURE names another)" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "measure-wire.sh needs root (a network namespace of its own)" >&2; exit 1; }

install_missing() {
  command -v "$1" >/dev/null 2>&1 && return 0
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$2" >/dev/null ||
    { echo "cannot install $2" >&2; return 1; }
}
[ "$peer" = 1 ] && { install_missing qlcplus qlcplus || peer=0; }
[ "$load" = 1 ] && { install_missing stress-ng stress-ng || exit 1; }

# Everything below runs in a network namespace holding only loopback.
if [ -z "${WIRE_IN_NAMESPACE:-}" ]; then
  exec unshare -n env WIRE_IN_NAMESPACE=1 WIRE_FIXTURE="$fixture" PEER="$peer" \
    bash "$0" "$build" "$@"
fi
peer=${PEER:-$peer}
ip link set lo up

source "$here/tests/e2e/tmux_harness.sh"
work=$(mktemp -d)
home=$work/show
mkdir -p "$home" "$work/qlc"
pids=()
finish() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  if [ -n "${WIRE_KEEP:-}" ]; then
    mkdir -p "$WIRE_KEEP" && cp "$work/received" "$work/samples" "$work/marks" "$WIRE_KEEP/"
  fi
  tmx_cleanup
  rm -rf "$work"
}
trap finish EXIT
now() { date +%s%N; }
mark() { echo "$1 $2 $3" >>"$work/marks"; }

"$fixture" "$home" wirefade || { echo "no fixture show" >&2; exit 1; }
printf '[dmx]\noutput = "sacn"\n[sacn]\nuniverse = 1\ndestinations = ["127.0.0.1"]\n' >"$home/dimoria.toml"

python3 "$here/scripts/wire_receiver.py" 127.0.0.1 5568 "$work/received" &
pids+=($!)
: >"$work/pids"
: >"$work/tty"
python3 "$here/scripts/wire_stats.py" sample "$work/samples" "$work/pids" "$work/tty" &
pids+=($!)
if [ "$load" = 1 ]; then
  stress-ng --cpu "$(nproc)" --timeout $((3 * idle + span + 60))s >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

prefix=""
[ "$rt" = 0 ] && prefix="setpriv --bounding-set -sys_nice --inh-caps -sys_nice prlimit --rtprio=0 --"
export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=$home"
tmx_start "$prefix $dimoria"
tmx pipe-pane -t "$TMX_SESSION" -o "cat >>$work/tty"
tmx_wait_for '編集メニュー' 30 || tmx_fail "no main menu"
pane=$(tmx display-message -p -t "$TMX_SESSION" '#{pane_pid}')
console=""
for _ in $(seq 50); do
  console=$(pgrep -x -P "$pane" dimoria | head -n1)
  [ -n "$console" ] && break
  sleep 0.1
done
[ -n "$console" ] || tmx_fail "no console process"
echo "$console" >>"$work/pids"
sleep 2
t=$(now); sleep "$idle"; mark menu "$t" "$(now)"

tmx_send F5
tmx_wait_for '内部クロック実行' || tmx_fail "no run screen"
sleep 2
t=$(now); sleep "$idle"; mark runscreen "$t" "$(now)"

if [ "$peer" = 1 ]; then
  cat >"$work/qlc/fade.qxw" <<'QXW'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE Workspace>
<Workspace xmlns="http://www.qlcplus.org/Workspace" CurrentWindow="VirtualConsole">
 <Creator><Name>Q Light Controller Plus</Name><Version>4.12.6</Version><Author>measure-wire</Author></Creator>
 <Engine Autostart="0">
  <InputOutputMap>
   <Universe Name="Universe 1" ID="0">
    <Output Plugin="E1.31" UID="127.0.0.1" Line="0">
     <PluginParameters UniverseChannels="512" multicast="0" ucastIP="127.0.0.1" ucastPort="5568" universe="1" transmitMode="Full" priority="100"/>
    </Output>
   </Universe>
  </InputOutputMap>
  <Fixture>
   <Manufacturer>Generic</Manufacturer><Model>Generic</Model><Mode>1 Channel</Mode>
   <ID>0</ID><Name>Dimmer</Name><Universe>0</Universe><Address>0</Address><Channels>1</Channels>
  </Fixture>
  <Function ID="0" Type="Scene" Name="Fade">
   <Speed FadeIn="5000" FadeOut="0" Duration="0"/>
   <FixtureVal ID="0">0,255</FixtureVal>
  </Function>
 </Engine>
</Workspace>
QXW
  # Its start-up function (the fade) runs as soon as the workspace is open.
  HOME=$work/qlc QT_QPA_PLATFORM=offscreen qlcplus -o "$work/qlc/fade.qxw" -p \
    >"$work/qlc/log" 2>&1 &
  qlc=$!
  pids+=($qlc)
  echo "$qlc" >>"$work/pids"
fi
t=$(now)
tmx_send F5
tmx_wait_for ' Run  ' || tmx_fail "program 1 did not start"
sleep "$span"
mark show "$t" "$(now)"

# The output held: the wire keeps the frame alive.
tmx_send M-F10
sleep 0.5
t=$(now); sleep 6; mark hold "$t" "$(now)"
tmx_send M-F10
sleep 0.5
[ "$peer" = 1 ] && kill "$qlc" 2>/dev/null
kill -TERM "$console"
for _ in $(seq 50); do kill -0 "$console" 2>/dev/null || break; sleep 0.1; done
sleep 0.3

cid_console=$(awk 'NR == 1 { print $2 }' "$work/received")
cid_peer=$(awk -v c="$cid_console" '$2 != c { print $2; exit }' "$work/received")
echo "measure-wire: $(nproc) cores, load=$load, console real-time priority=$rt, span ${span} s, idle ${idle} s"
args=("console=$cid_console:$console")
[ "$peer" = 1 ] && [ -n "$cid_peer" ] && args+=("qlcplus=$cid_peer:$qlc")
[ "$peer" = 1 ] && [ -z "$cid_peer" ] && echo "QLC+ sent nothing on the wire (its log: $(tail -n 3 "$work/qlc/log"))"
python3 "$here/scripts/wire_stats.py" report "$work/received" "$work/samples" "$work/marks" "${args[@]}"
