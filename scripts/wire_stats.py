#!/usr/bin/env python3
"""The two halves of scripts/measure-wire.sh that are easier in Python.

    wire_stats.py sample OUTPUT PIDFILE [FILE...]
        Every 50 ms, one line per thread of each process whose id is in
        PIDFILE (re-read each time, so processes can join later):
            <realtime ns> cpu <pid> <tid> <ns on the CPU> <thread name>
        and one per FILE (a terminal's recorded output):
            <realtime ns> bytes <name> <size>
        Runs until it is killed. The CPU time is
        the scheduler's own count (/proc/.../schedstat, nanoseconds), so short
        windows are exact where clock ticks would be 10 ms coarse.

    wire_stats.py report RECEIVED SAMPLES MARKS LABEL=CID-PREFIX[:PID] ...
        Prints, per source, the packets/s, the wire lateness (inter-packet gap
        - 20 ms: p50 / p99 / max) from the fade's start to 0.9 s after its
        end, the fade's duration
        on the wire, the keep-alive gaps while the output was held, the CPU
        of the process and of each thread during the fade and in each marked
        idle window, and the terminal's bytes per second in those windows;
        with two sources, the ratios of the first to the second.

MARKS holds lines "<name> <start ns> <end ns>" (realtime) written by the
measuring script: "menu", "runscreen", "hold".
"""
import os
import sys
import time

PERIOD_NS = 20_000_000


def sample(argv):
    output, pidfile = argv[0], argv[1]
    files = argv[2:]
    with open(output, "w", buffering=1 << 16) as out:
        while True:
            now = time.time_ns()
            try:
                with open(pidfile) as f:
                    pids = [int(p) for p in f.read().split()]
            except (OSError, ValueError):
                pids = []
            for pid in pids:
                try:
                    tids = os.listdir(f"/proc/{pid}/task")
                except OSError:
                    continue
                for tid in tids:
                    try:
                        with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                            ns = int(f.read().split()[0])
                        with open(f"/proc/{pid}/task/{tid}/comm") as f:
                            name = f.read().strip().replace(" ", "_")
                    except (OSError, ValueError, IndexError):
                        continue
                    out.write(f"{now} cpu {pid} {tid} {ns} {name}\n")
            for path in files:
                try:
                    size = os.stat(path).st_size
                except OSError:
                    size = 0
                out.write(f"{now} bytes {os.path.basename(path)} {size}\n")
            out.flush()
            time.sleep(0.05)


def percentile(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    k = min(len(s) - 1, max(0, int(round(p / 100.0 * (len(s) - 1)))))
    return s[k]


def load_samples(path):
    cpu = {}    # (pid, tid) -> [(t, ns, name)]
    sizes = {}  # name -> [(t, size)]
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 6 and parts[1] == "cpu":
                cpu.setdefault((int(parts[2]), int(parts[3])), []).append(
                    (int(parts[0]), int(parts[4]), parts[5]))
            elif len(parts) == 4 and parts[1] == "bytes":
                sizes.setdefault(parts[2], []).append((int(parts[0]), int(parts[3])))
    return cpu, sizes


def value_at(series, t):
    """The last sample at or before t (linear between neighbours)."""
    before = None
    for point in series:
        if point[0] <= t:
            before = point
        else:
            if before is None:
                return None
            t0, v0 = before[0], before[1]
            t1, v1 = point[0], point[1]
            return v0 + (v1 - v0) * (t - t0) / (t1 - t0) if t1 > t0 else v0
    return before[1] if before else None


def cpu_in(cpu, pid, start, end):
    """Percent of one core for the process and per thread in [start, end]."""
    threads = {}
    total = 0.0
    for (p, tid), series in cpu.items():
        if p != pid:
            continue
        a = value_at(series, start)
        b = value_at(series, end)
        if b is None:
            continue
        if a is None:
            a = 0 if series[0][0] > start else series[0][1]
        used = max(0.0, b - a)
        name = series[-1][2]
        label = f"{name}({'main' if tid == pid else tid})"
        threads[label] = 100.0 * used / (end - start)
        total += used
    return 100.0 * total / (end - start), threads


def report(argv):
    received, samples, marks_path = argv[0], argv[1], argv[2]
    sources = []
    for source in argv[3:]:
        label, rest = source.split("=", 1)
        cid, _, pid = rest.partition(":")
        sources.append((label, cid, int(pid) if pid else 0))
    packets = {}
    with open(received) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 5:
                continue
            packets.setdefault(parts[1], []).append((int(parts[0]), int(parts[3]), int(parts[4])))
    marks = {}
    with open(marks_path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                marks[parts[0]] = (int(parts[1]), int(parts[2]))
    cpu, sizes = load_samples(samples)
    results = {}
    for label, cid, pid in sources:
        seen = [p for key, ps in packets.items() if key.startswith(cid) for p in ps]
        seen.sort()
        r = {"packets": len(seen)}
        results[label] = r
        print(f"== {label} (CID {cid}..., pid {pid or '-'})")
        if len(seen) < 3:
            print("   no stream on the wire")
            continue
        start = next((i for i, p in enumerate(seen) if p[1] > 0), None)
        full = next((i for i, p in enumerate(seen) if p[1] == 255), None)
        if start is None or full is None:
            print("   the fade of channel 1 never reached full on the wire")
            continue
        # The first frame that moved and the first at full: one tick before
        # the first is the fade's start (the frame before it may be a
        # keep-alive from long before).
        fade_start = seen[start][0] - PERIOD_NS
        fade_end = seen[full][0]
        r["fade_s"] = (fade_end - fade_start) / 1e9
        # The stream measured: from the fade's start to 0.9 s after its end,
        # the span in which every source streams at the tick rate (after it
        # the console may turn to keep-alive, which is no lateness).
        span_start, span_end = seen[start][0], fade_end + 900_000_000
        stream = [p[0] for p in seen if span_start <= p[0] <= span_end]
        gaps = [b - a for a, b in zip(stream, stream[1:])]
        late = [(g - PERIOD_NS) / 1e6 for g in gaps]
        fade_gaps = [b[0] - a[0] for a, b in zip(seen[start:full], seen[start + 1:full + 1])]
        r["pps"] = len(gaps) / ((stream[-1] - stream[0]) / 1e9) if len(stream) > 1 else 0
        r["p50"], r["p99"], r["max"] = percentile(late, 50), percentile(late, 99), max(late)
        print(f"   packets/s {r['pps']:.2f} over {(span_end - span_start) / 1e9:.1f} s "
              f"({len(gaps)} gaps: the fade and 0.9 s after it)")
        print(f"   wire lateness (gap - 20 ms) p50 {r['p50']:.3f} ms  p99 {r['p99']:.3f} ms  "
              f"max {r['max']:.3f} ms  (min {min(late):.3f} ms)")
        print(f"   fade on the wire {r['fade_s']:.3f} s; gaps over 30 ms during it: "
              f"{sum(1 for g in fade_gaps if g > 30_000_000)}")
        if "hold" in marks and label == sources[0][0]:
            a, b = marks["hold"]
            held = [p[0] for p in seen if a <= p[0] <= b]
            hg = [(y - x) / 1e6 for x, y in zip(held, held[1:])]
            if hg:
                long_gaps = [g for g in hg if g > 100]
                print(f"   held output: {len(held)} packets in {(b - a) / 1e9:.1f} s; keep-alive gaps "
                      f"mean {sum(long_gaps) / max(1, len(long_gaps)):.0f} ms "
                      f"min {min(long_gaps, default=0):.0f} ms max {max(hg):.0f} ms")
        if pid:
            total, threads = cpu_in(cpu, pid, fade_start, fade_end)
            r["cpu_fade"] = total
            print(f"   CPU during the fade {total:.2f} % of a core: " +
                  ", ".join(f"{k} {v:.2f} %" for k, v in sorted(threads.items(), key=lambda kv: -kv[1])
                            if v >= 0.005))
            windows = [(n, marks[n]) for n in ("menu", "runscreen") if n in marks and label == sources[0][0]]
            if label != sources[0][0]:
                # The peer's idle: its scene held at full, nothing fading.
                windows = [("idle after its fade", (fade_end + 1_000_000_000, fade_end + 6_000_000_000))]
            for name, (a, b) in windows:
                t, th = cpu_in(cpu, pid, a, b)
                r[f"cpu_{name}"] = t
                print(f"   CPU idle ({name}) {t:.2f} % of a core: " +
                      ", ".join(f"{k} {v:.2f} %" for k, v in sorted(th.items(), key=lambda kv: -kv[1])
                                if v >= 0.005))
            for name, series in sizes.items():
                if label != sources[0][0]:
                    continue
                for wname, (a, b) in [(n, marks[n]) for n in ("menu", "runscreen") if n in marks] + \
                        [("fade", (fade_start, fade_end))]:
                    va, vb = value_at(series, a), value_at(series, b)
                    if va is not None and vb is not None:
                        print(f"   terminal bytes/s ({wname}) {(vb - va) / ((b - a) / 1e9):.0f}")
    if len(sources) >= 2:
        a, b = results[sources[0][0]], results[sources[1][0]]
        print(f"== ratios {sources[0][0]} / {sources[1][0]}")
        for key, name in (("p99", "wire lateness p99"), ("max", "wire lateness max"),
                          ("cpu_fade", "CPU during the fade")):
            if key in a and key in b and b[key] > 0:
                print(f"   {name}: {a[key] / b[key]:.3f}")


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("sample", "report"):
        sys.stderr.write(__doc__)
        return 2
    (sample if sys.argv[1] == "sample" else report)(sys.argv[2:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
