#!/usr/bin/env python3
"""The measuring side of scripts/measure-timecode-latency.sh.

    timecode_latency.py receive ADDRESS PORT OUTPUT
        sACN receiver on a loopback address: one line per data packet with
        the kernel's receive time (SO_TIMESTAMPNS, wall clock) and DMX
        channel 1.
    timecode_latency.py analyse SENDLOG CAPTURE MAIN_SEGMENTS
        Matches the cuts of program 4 of the fixture show (line k at
        1.5 (k + 1) s: channel 1 full for even k, dark for odd k) with the
        Art-Net frame that passed each line's time and with the first
        packet that carries the cut; then the locates (segments after
        MAIN_SEGMENTS, each a jump to 0.3 s after a line). Prints p50, p99
        and max latency, the drift between the first and last minute and
        the locate times; exit 1 when a goal is missed.
"""
import socket
import struct
import sys

SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)
TICK = 0.020


def receive(address, port, output):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
    sock.bind((address, int(port)))
    with open(output, "w", buffering=1) as out:
        while True:
            data, ancillary, _, _ = sock.recvmsg(2048, 64)
            stamp = None
            for level, kind, value in ancillary:
                if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                    sec, nsec = struct.unpack("qq", value[:16])
                    stamp = sec + nsec / 1e9
            if stamp is None or len(data) < 127 or data[4:16] != b"ASC-E1.17\0\0\0" or data[125]:
                continue
            out.write(f"{stamp:.6f} {data[126]}\n")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def analyse(sendlog, capture, main_segments):
    main_segments = int(main_segments)
    sends = {}
    locates = []
    for line in open(sendlog):
        t, frame, segment = line.split()
        t, frame, segment = float(t), int(frame), int(segment)
        if segment < main_segments:
            sends.setdefault(frame, t)
        elif not locates or locates[-1][0] != segment:
            locates.append((segment, frame, t))
    packets = [(float(a), int(b)) for a, b in (l.split() for l in open(capture))]
    latencies, failures = [], 0

    def first_after(start, level):
        for stamp, value in packets:
            if stamp >= start and value == level:
                return stamp
        return None

    k = 0
    while True:
        t_line = 1.5 * (k + 1)
        frame = -(-int(round(t_line * 3000)) // 100)  # first 30 fps frame at or after t_line
        if frame not in sends:
            break
        level = 255 if k % 2 == 0 else 0
        # The cut can reach the wire up to a tick before its frame, carried
        # there by the tick's clock.
        got = first_after(sends[frame] - 0.05, level)
        if got is None:
            failures += 1
        else:
            latencies.append((sends[frame], got - sends[frame]))
        k += 1
    if not latencies:
        print("no cuts matched")
        return 1
    values = [lat for _, lat in latencies]
    p50, p99, worst = percentile(values, 50), percentile(values, 99), max(values)
    first_minute = [lat for t, lat in latencies if t - latencies[0][0] < 60]
    last_minute = [lat for t, lat in latencies if latencies[-1][0] - t < 60]
    drift = sum(last_minute) / len(last_minute) - sum(first_minute) / len(first_minute)
    span = (latencies[-1][0] - latencies[0][0]) / 60
    print(f"cuts: {len(values)} over {span:.1f} min at 30 fps, {failures} not seen")
    print(f"latency from the frame that passes the cue to the wire: p50 {p50 * 1000:.1f} ms, "
          f"p99 {p99 * 1000:.1f} ms, max {worst * 1000:.1f} ms, min {min(values) * 1000:.1f} ms")
    print(f"drift (mean of the last minute minus the first): {drift * 1000:.2f} ms")
    ok = failures == 0 and p99 <= TICK and abs(drift) < 0.005
    locate_times = []
    for segment, frame, t in locates:
        # Locates go to 0.3 s after a line: the look is that line's.
        k = int(round((frame / 30.0 - 0.3) / 1.5)) - 1
        level = 255 if k % 2 == 0 else 0
        got = first_after(t - 0.001, level)
        if got is not None:
            locate_times.append(got - t)
    if locates:
        print(f"locates: {len(locate_times)} of {len(locates)} seen, look on the wire after "
              f"max {max(locate_times) * 1000:.1f} ms, p50 {percentile(locate_times, 50) * 1000:.1f} ms"
              if locate_times else "locates: none seen")
        ok = ok and len(locate_times) == len(locates) and max(locate_times) <= 2 * TICK
    print("goals met" if ok else "goal missed")
    return 0 if ok else 1


if __name__ == "__main__":
    if sys.argv[1] == "receive":
        receive(*sys.argv[2:5])
    else:
        sys.exit(analyse(*sys.argv[2:5]))
