#!/usr/bin/env python3
"""Sends E1.31 data packets of one universe from a loopback address, five a
second, until killed: the DMX input of a console under test.

    sacn_sender.py FROM TO PORT UNIVERSE CHANNEL=LEVEL...
"""
import socket
import sys
import time
import uuid


def packet(cid, universe, sequence, levels):
    dmp = bytes([0x02, 0xA1, 0, 0, 0, 1]) + (513).to_bytes(2, "big") + b"\0" + levels
    dmp = (0x7000 | (len(dmp) + 2)).to_bytes(2, "big") + dmp
    name = b"e2e input".ljust(64, b"\0")
    framing = (2).to_bytes(4, "big") + name + bytes([100, 0, 0, sequence & 0xFF, 0])
    framing += universe.to_bytes(2, "big") + dmp
    framing = (0x7000 | (len(framing) + 2)).to_bytes(2, "big") + framing
    root = (4).to_bytes(4, "big") + cid + framing
    root = (0x7000 | (len(root) + 2)).to_bytes(2, "big") + root
    return (0x10).to_bytes(2, "big") + b"\0\0" + b"ASC-E1.17\0\0\0" + root


def main():
    source, target, port, universe = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    levels = bytearray(512)
    for pair in sys.argv[5:]:
        channel, level = pair.split("=")
        levels[int(channel) - 1] = int(level)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((source, 0))
    cid = uuid.uuid4().bytes
    sequence = 0
    while True:
        sock.sendto(packet(cid, universe, sequence, bytes(levels)), (target, port))
        sequence += 1
        time.sleep(0.2)


if __name__ == "__main__":
    main()
