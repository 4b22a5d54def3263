#!/usr/bin/env python3
"""Receives E1.31 data packets on a loopback address and port and writes one
line per packet: arrival time (s, monotonic), the levels of the DMX channels
asked for (1-based; channels 1 and 11 when none are given), and 1 when the
packet marks the stream terminated, else 0.

    sacn_channels.py ADDRESS PORT OUTPUT [CHANNEL,CHANNEL,...]
"""
import socket
import sys
import time


def main():
    address, port, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    channels = [int(c) for c in sys.argv[4].split(",")] if len(sys.argv) > 4 else [1, 11]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((address, port))
    with open(output, "w", buffering=1) as out:
        while True:
            data = sock.recv(2048)
            now = time.monotonic()
            # Root layer vector 4 (data), framing vector 2, DMP start code 0.
            if len(data) < 126 or data[4:16] != b"ASC-E1.17\0\0\0":
                continue
            if data[125] != 0:
                continue
            levels = data[126:]
            shown = " ".join(str(levels[c - 1] if len(levels) >= c else 0) for c in channels)
            terminated = 1 if data[112] & 0x40 else 0
            out.write(f"{now:.6f} {shown} {terminated}\n")


if __name__ == "__main__":
    main()
