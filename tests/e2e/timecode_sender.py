#!/usr/bin/env python3
"""Sends timecode in real time, segment by segment, for the external-clock
tests: Art-Net OpTimeCode datagrams to a loopback address, or MIDI Time
Code (a full-frame message at each segment's start, then quarter frames)
into a FIFO or raw MIDI device.

    timecode_sender.py artnet HOST:PORT RATE SEGMENT...
    timecode_sender.py mtc PATH RATE SEGMENT...

RATE is 24, 25, 29.97 (drop frame) or 30. A SEGMENT is CODE_MS:DURATION_MS
(code from the frame running at CODE_MS) or -:DURATION_MS (nothing sent).
Prints the monotonic time at which the first segment starts. With
TIMECODE_SEND_LOG set, each Art-Net datagram is logged there as a line
"wall-clock time, frame number, segment index" (time.time() after the send).
"""
import os
import socket
import sys
import time

RATES = {"24": (0, 24, 1000, 24), "25": (1, 25, 1000, 25), "29.97": (2, 30, 1001, 30),
         "30": (3, 30, 1000, 30)}


def frame_ms(rate):
    _, _, num, den = RATES[rate]
    return num / den


def frame_of_ms(ms, rate):
    _, _, num, den = RATES[rate]
    n = (ms * den) // num
    if (n * num + den - 1) // den < ms:
        n += 1
    return n


def to_timecode(n, rate):
    code, fps, _, _ = RATES[rate]
    if code == 2:
        tens, rest = divmod(n, 17982)
        n += 18 * tens + (2 * ((rest - 2) // 1798) if rest > 1 else 0)
    frames = n % fps
    seconds = n // fps
    return seconds // 3600 % 24, seconds // 60 % 60, seconds % 60, frames


def artnet_packet(tc, rate):
    h, m, s, f = tc
    return b"Art-Net\0" + bytes([0x00, 0x97, 0, 14, 0, 0, f, s, m, h, RATES[rate][0]])


def quarter_frames(tc, rate):
    h, m, s, f = tc
    nibbles = [f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15,
               (h >> 4) | (RATES[rate][0] << 1)]
    return [bytes([0xF1, (k << 4) | nibbles[k]]) for k in range(8)]


def full_frame(tc, rate):
    h, m, s, f = tc
    return bytes([0xF0, 0x7F, 0x7F, 0x01, 0x01, (RATES[rate][0] << 5) | h, m, s, f, 0xF7])


def sleep_until(t):
    while True:
        left = t - time.monotonic()
        if left <= 0:
            return
        time.sleep(min(left, 0.005) if left < 0.02 else left - 0.01)


def main():
    mode, target, rate = sys.argv[1], sys.argv[2], sys.argv[3]
    segments = []
    for arg in sys.argv[4:]:
        code, duration = arg.split(":")
        segments.append((None if code == "-" else int(code), int(duration)))
    if mode == "artnet":
        host, port = target.rsplit(":", 1)
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.1", 0))
        send = lambda data: sock.sendto(data, (host, int(port)))
    else:
        fd = os.open(target, os.O_WRONLY)
        send = lambda data: os.write(fd, data)
    log = open(os.environ["TIMECODE_SEND_LOG"], "w") if os.environ.get("TIMECODE_SEND_LOG") else None
    step = frame_ms(rate) / 1000.0
    start = time.monotonic() + 0.05
    print(f"{start:.6f}", flush=True)
    at = start
    for index, (code, duration) in enumerate(segments):
        if code is None:
            at += duration / 1000.0
            continue
        first = frame_of_ms(code, rate)
        frames = int(duration / frame_ms(rate))
        if mode == "mtc":
            sleep_until(at)
            send(full_frame(to_timecode(first, rate), rate))
        for k in range(frames):
            t = at + k * step
            tc = to_timecode(first + k, rate)
            if mode == "artnet":
                sleep_until(t)
                send(artnet_packet(tc, rate))
                if log:
                    log.write(f"{time.time():.6f} {first + k} {index}\n")
            elif k % 2 == 0:
                # A sequence of eight describes this frame over two frames.
                for q, message in enumerate(quarter_frames(tc, rate)):
                    if k + q // 4 >= frames:
                        break
                    sleep_until(t + q * step / 4)
                    send(message)
        at += duration / 1000.0


if __name__ == "__main__":
    main()
