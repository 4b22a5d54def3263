#!/usr/bin/env python3
"""Finds the moments of the external-clock test program in a receiver
capture (lines: time, terminated, channel 1, channel 11) and checks them
against the schedule the test sent:

    timecode_events.py FRAMES TOLERANCE_MS

e1 channel 1 at full (the 1.0 s cue), e2 channel 11 on at once (the
forward locate to 4.5 s), e3 channel 1 dark (the locate back to 0.2 s),
e4 channel 1 at full again (1.0 s reached once more), e5 channel 11 on
after the long dropout (3.0 s reached after the code came back at 2.0 s).
Prints the moments relative to e1 in milliseconds.
"""
import sys

EXPECTED = [("e2 forward locate", 1000), ("e3 locate back", 3000), ("e4 cue after locate", 3800),
            ("e5 cue after long dropout", 8500)]


def main():
    path, tolerance = sys.argv[1], float(sys.argv[2])
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 4 and parts[1] == "0":
                rows.append((float(parts[0]), int(parts[2]), int(parts[3])))
    tests = [lambda r: r[1] == 255, lambda r: r[2] > 0, lambda r: r[1] == 0,
             lambda r: r[1] == 255, lambda r: r[2] > 0]
    moments, values, i = [], [], 0
    for test in tests:
        while i < len(rows) and not test(rows[i]):
            i += 1
        if i == len(rows):
            print(f"only {len(moments)} of 5 moments found")
            return 1
        moments.append(rows[i][0])
        values.append(rows[i])
    failed = False
    print("e1 cue at 1.0 s: 0 ms")
    for (name, want), t in zip(EXPECTED, moments[1:]):
        got = (t - moments[0]) * 1000
        ok = abs(got - want) <= tolerance
        failed |= not ok
        print(f"{name}: {got:.1f} ms (expected {want} ms){'' if ok else '  OFF'}")
    # The forward locate puts the faded-in look up at once, not a fade.
    if values[1][2] < 120:
        print(f"e2: channel 11 at {values[1][2]}, not the end of its fade")
        failed = True
    # Between e2 and e3 (short dropout) the look held.
    held = [r for r in rows if moments[1] <= r[0] < moments[2]]
    if any(r[1] != 255 or r[2] < 120 for r in held):
        print("the look changed during the short dropout")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
