#!/usr/bin/env python3
"""Writes the report files the console should produce for a show directory,
read from its data files: expected_reports.py SHOW_DIR OUT_DIR.

Each report covers the range its output screen opens with: every used
scene, chases 1 to 200, the whole of cue program 1, the weekly timer and
the patch. Only the cue types the fixture show holds are formatted."""
import os
import struct
import sys

SEP = b"_" * 76 + b"\r\n"
TRAILER = SEP + b"\x0c"


def level_text(v):
    p = int(v / 255.0 * 100.0 + 0.5)
    return ".." if p == 0 else "FF" if p >= 100 else "%02d" % p


def cstr(raw):
    return raw.split(b"\0", 1)[0]


def read(show, ext):
    with open(os.path.join(show, "DMRDATA." + ext), "rb") as f:
        return f.read()


def scenes(show):
    data = read(show, "SCN")
    out = []
    for slot in range(2000):
        rec = data[slot * 323:(slot + 1) * 323]
        number = struct.unpack_from("<h", rec)[0]
        out.append((number, cstr(rec[2:23]), rec[23:323]))
    return out


def scene_report(show, dump):
    table = scenes(show)
    used = sorted(n for n, _, _ in table if n != -1)
    by_number = {}
    for n, name, levels in table:
        by_number.setdefault(n, (name, levels))
    b = (b"Scene Data Dump\r\n" if dump else b"Scene Name List\r\n") + SEP + b"  No.  name\r\n" + SEP
    for n in used:
        name, levels = by_number[n]
        b += b"%4d : " % n + name + b"\r\n"
        if dump:
            line = "    "
            for c in range(300):
                line += level_text(levels[c])
                if (c + 1) % 20 == 0:
                    b += (line + "\r\n").encode()
                    line = "    "
                else:
                    line += "  " if (c + 1) % 10 == 0 else " "
            b += (line + "\r\n\n").encode()
    return b + TRAILER


def chase_report(show):
    data = read(show, "CHS")
    table = scenes(show)
    b = b"Chase Data List\r\n" + SEP + b"No. size name\r\n" + SEP
    for a in range(200):
        rec = data[a * 122:(a + 1) * 122]
        count = rec[21]
        if count == 0:
            continue
        b += b"%3d : %2d  " % (a + 1, count) + cstr(rec[0:21]) + b"\r\n"
        line = ""
        for k in range(min(count, 50)):
            if k % 10 == 0:
                line += ("\r\n" if k >= 10 else "") + " " * 9
            slot = struct.unpack_from("<h", rec, 22 + 2 * k)[0]
            line += " ????" if slot < 0 or slot >= 2000 else "%5d" % table[slot][0]
        b += (line + "\r\n\n").encode()
    return b + TRAILER


def cue_number_text(numbers, i):
    if i < 0 or i >= 500:
        return "----. "
    n = numbers[i]
    return "%4d.%1d" % (n // 10, n % 10) if n % 10 else "%4d. " % (n // 10)


def cue_report(show, p):
    lines = read(show, "CUE")[p * 9500:(p + 1) * 9500]
    numbers = struct.unpack_from("<500H", read(show, "CUX"), p * 1000)
    table = scenes(show)
    parsed = [struct.unpack_from("<hiH", lines, 19 * i) + (lines[19 * i + 8:19 * i + 19],) for i in range(500)]
    length = next((i for i, l in enumerate(parsed) if l[0] == 0), 500)
    first, last = 0, length - 1
    b = "Cue Program List\r\n"
    b += "  Program No.:%2d    Cue:" % (p + 1) + cue_number_text(numbers, first) + "--" + \
        cue_number_text(numbers, last) + " / (" + cue_number_text(numbers, length - 1) + ")\r\n"
    b += SEP.decode() + "  No.  start time type  setting" + " " * 32 + "sABC cAB\r\n" + SEP.decode()
    flags = 0

    def scene_no(slot):
        if slot < 0 or slot >= 2000 or table[slot][0] == -1:
            return "____"
        return "%4d" % table[slot][0]

    for i in range(first, last + 1):
        kind, t, _, body = parsed[i]
        text = cue_number_text(numbers, i)
        text += " %02d:%02d:%02d:%01d " % (t // 36000, t // 600 % 60, t // 10 % 60, t % 10)
        if kind == 1:
            text += "%-44s" % "_____"
        elif kind == 2:
            cross, curve, a, bb, c = struct.unpack_from("<Hchhh", body)
            flags = flags | 1 if (a, bb, c) != (-1, -1, -1) else flags & ~1
            text += "scene " + " " + "  XT:%4.1f:%s" % (cross / 50.0, curve.decode()) + " No." + \
                scene_no(a) + " " + scene_no(bb) + " " + scene_no(c) + " " * 8
        else:
            raise SystemExit("cue type %d is not formatted here" % kind)
        text += ("  *" if flags & 1 else "  |") + "||" + ("  *" if flags & 0x10 else "  |") + "|\r\n"
        b += text
    return b.encode() + TRAILER


def timer_report(show):
    data = read(show, "TPR")
    numbers = read(show, "CUX")
    b = "Timer Program List\r\n" + SEP.decode() + "%62s\r\n" % "| Cue program                   "
    b += " SU MO TU WE TH FR SA  time   |No.  exe mode     top    end\r\n" + SEP.decode()
    for i in range(128):
        days, t, prog, top, end, mode = struct.unpack_from("<hihhhh", data, 26 * i)
        if days == -1:
            break
        b += "".join("ON " if days & (1 << d) else "-- " for d in range(7))
        b += "XX:XX:XX " if t == -1 else "%02d:%02d:%02d " % (t // 36000, t // 600 % 60, t // 10 % 60)
        if prog != -1:
            cues = struct.unpack_from("<500H", numbers, prog * 1000)
            b += " %1d " % (prog + 1) + "IckClk " + ("repeat " if mode == 1 else "single ") + \
                cue_number_text(cues, top) + " " + cue_number_text(cues, end)
        else:
            b += " _ ______ ______ ______ ______ "
        b += "\r\n"
    return b.encode() + TRAILER


def patch_report(show):
    patch = struct.unpack_from("<512h", read(show, "PAT"), 21)
    b = "Patch List\r\n" + SEP.decode() + "      +1" + "".join(
        "%4d" % k + (" " if k == 5 else "") for k in range(2, 11)) + "\r\n" + SEP.decode()
    line = "  0: "
    for i, e in enumerate(patch):
        line += "%3d" % (e + 1) if 0 <= e < 300 else "FUL" if e == -100 else "---"
        if (i + 1) % 10 == 0:
            b += line + "\r\n"
            line = "%3d: " % (i + 1)
        else:
            line += "  " if (i + 1) % 5 == 0 else " "
    return (b + line + "\r\n").encode() + TRAILER


def main():
    show, out = sys.argv[1], sys.argv[2]
    reports = {
        "$KRB_SCN.PRN": scene_report(show, False),
        "$KRB_SDP.PRN": scene_report(show, True),
        "$KRB_CHS.PRN": chase_report(show),
        "$KRB_Q01.PRN": cue_report(show, 0),
        "$KRB_TPR.PRN": timer_report(show),
        "$KRB_PAT.PRN": patch_report(show),
    }
    os.makedirs(out, exist_ok=True)
    for name, data in reports.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
