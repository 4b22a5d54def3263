#!/usr/bin/env python3
"""Receives E1.31 data packets and writes one line per packet with the
kernel's receive timestamp (SO_TIMESTAMPNS, ns of CLOCK_REALTIME), so the
figures are what the wire carried, not when this program got the CPU:

    <ns> <source> <sequence> <channel 1> <terminated 0|1>

<source> is the first 8 hex digits of the sender's CID, so several sources
on one port (the console and its peer) are told apart.

    wire_receiver.py ADDRESS PORT OUTPUT
"""
import socket
import struct
import sys

SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)
SCM_TIMESTAMPNS = SO_TIMESTAMPNS


def main():
    address, port, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
    sock.bind((address, port))
    with open(output, "w", buffering=1) as out:
        while True:
            data, ancillary, _flags, _from = sock.recvmsg(2048, socket.CMSG_SPACE(16))
            stamp = None
            for level, kind, payload in ancillary:
                if level == socket.SOL_SOCKET and kind == SCM_TIMESTAMPNS and len(payload) >= 16:
                    sec, nsec = struct.unpack("qq", payload[:16])
                    stamp = sec * 1_000_000_000 + nsec
            if stamp is None:
                continue
            # Root layer ACN identifier, DMP start code 0 (levels).
            if len(data) < 126 or data[4:16] != b"ASC-E1.17\0\0\0" or data[125] != 0:
                continue
            source = data[22:26].hex()
            sequence = data[111]
            terminated = 1 if data[112] & 0x40 else 0
            ch1 = data[126] if len(data) > 126 else 0
            out.write(f"{stamp} {source} {sequence} {ch1} {terminated}\n")


if __name__ == "__main__":
    main()
