#!/usr/bin/env bash
# Measures the GO-to-wire latency of a called run: the console runs in tmux
# on the fixture show's togglecues program (program 3, two cut cues, repeat,
# called run), sending sACN to a receiver on a loopback address of this run;
# N OSC /dimoria/go 3 datagrams are sent to the contact port at random
# spacings (60 to 140 ms, so GOs fall at every phase of the tick). Each
# latency runs from just before the datagram is sent (CLOCK_REALTIME) to
# the kernel's receive timestamp (SO_TIMESTAMPNS) of the first sACN packet
# whose channel 1 changed.
#   scripts/measure-go-latency.sh <dimoria> <dimoria-fixture-show> [GOs]
# Prints `gos N lost L median A ms p99 B ms max C ms`.
set -u
dimoria=$(realpath "$1")
fixture=$(realpath "$2")
gos=${3:-1000}
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/e2e/tmux_harness.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"; tmx_cleanup' EXIT
export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=$home XDG_STATE_HOME=$home/state"
address="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
osc_port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$fixture" "$home" togglecues || { echo "no fixture show" >&2; exit 1; }
cat >"$home/dimoria.toml" <<TOML
[dmx]
output = "sacn"
[sacn]
destinations = ["$address"]
[contacts]
source = "osc"
osc_port = $osc_port
[run]
called_programs = [3]
TOML

# The receiver is bound before the console sends anything.
python3 - "$address" "$osc_port" "$gos" "$home/ready" <<'PY' &
import os, random, socket, statistics, struct, sys, time
address, osc_port, gos, ready = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)
rx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
rx.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
rx.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
rx.bind((address, 5568))
tx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
go = b"/dimoria/go\0" + b",i\0\0" + struct.pack(">i", 3)
open(ready, "w").close()

def receive(timeout):
    """(kernel receive time in ns, channel 1) of the next sACN data packet."""
    rx.settimeout(timeout)
    data, ancillary, _, _ = rx.recvmsg(2048, socket.CMSG_SPACE(16))
    stamp = None
    for level, kind, payload in ancillary:
        if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
            sec, nsec = struct.unpack("qq", payload[:16])
            stamp = sec * 1_000_000_000 + nsec
    if len(data) < 127 or data[4:16] != b"ASC-E1.17\0\0\0" or data[125] != 0:
        return stamp, None
    return stamp, data[126]

def level_now():
    """Channel 1 as the wire shows it after draining what is queued."""
    level = None
    rx.setblocking(False)
    while True:
        try:
            data = rx.recv(2048)
        except BlockingIOError:
            break
        if len(data) >= 127 and data[4:16] == b"ASC-E1.17\0\0\0" and data[125] == 0:
            level = data[126]
    return level

# Wait for the console's stream (it repeats an unchanged frame once a second).
deadline = time.monotonic() + 30
current = None
while current is None and time.monotonic() < deadline:
    try:
        _, current = receive(2)
    except socket.timeout:
        pass
if current is None:
    print("no sACN stream from the console", file=sys.stderr)
    sys.exit(1)
latencies, lost = [], 0
for n in range(gos):
    time.sleep(random.uniform(0.060, 0.140))
    now = level_now()
    if now is not None:
        current = now
    sent = time.clock_gettime_ns(time.CLOCK_REALTIME)
    tx.sendto(go, ("127.0.0.1", osc_port))
    while True:
        try:
            stamp, level = receive(1.0)
        except socket.timeout:
            lost += 1
            break
        if level is not None and level != current and stamp is not None:
            latencies.append((stamp - sent) / 1e6)
            current = level
            break
latencies.sort()
if not latencies:
    print("no GO reached the wire", file=sys.stderr)
    sys.exit(1)
p99 = latencies[min(len(latencies) - 1, int(round(0.99 * len(latencies))) - 1)]
print(f"gos {gos} lost {lost} median {statistics.median(latencies):.2f} ms "
      f"p99 {p99:.2f} ms max {latencies[-1]:.2f} ms")
PY
measurer=$!
for _ in $(seq 100); do [ -e "$home/ready" ] && break; sleep 0.05; done
tmx_start "$dimoria"
tmx_wait_for '編集メニュー' 20 || tmx_fail "no main menu"
tmx_send F5
tmx_wait_for '内部クロック実行' || tmx_fail "no run screen"
# Program 3, repeat, started (in called run: it waits for GO).
tmx_send Down Down F2 F5
tmx_wait_for '手動' || tmx_fail "program 3 is not in called run"
wait "$measurer"
status=$?
tmx_send Escape
exit "$status"
