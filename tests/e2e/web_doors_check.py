#!/usr/bin/python3
"""Knocks on the doors of a running console's web view over loopback.

    web_doors_check.py ADDRESS PORT TOKEN   -- prints one line per check

ADDRESS is the loopback address the console listens on (one of the test's
own). Checks: the answers to oversized heads and URLs, a foreign Host, two
Content-Length headers, a chunked body, a wrong token on every path; then a
hundred clients that trickle their heads a line every 0.8 s, each from an
address of its own, while normal requests go on: every normal request must
be answered within 200 ms, and the trickling heads must be cut. Exit 1 at
the first failed check.
"""
import socket
import sys
import threading
import time


def status(address, port, request, source="127.0.0.1", timeout=3.0):
    s = socket.socket()
    s.settimeout(timeout)
    s.bind((source, 0))
    s.connect((address, port))
    s.sendall(request)
    answer = b""
    try:
        while True:
            chunk = s.recv(4096)
            if not chunk:
                break
            answer += chunk
            if b"\r\n" in answer:
                break
    except socket.timeout:
        pass
    s.close()
    if not answer.startswith(b"HTTP/1."):
        return 0
    return int(answer[9:12])


def check(what, ok):
    print(("ok: " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        sys.exit(1)


def main():
    address, port, token = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    host = f"Host: {address}:{port}\r\n".encode()
    tok = f"X-Dimoria-Token: {token}\r\n".encode()
    wrong = b"X-Dimoria-Token: not-the-token-0000000\r\n"
    cases = [
        ("the page", b"GET / HTTP/1.1\r\n" + host + b"\r\n", 200),
        ("a 4,000-byte header", b"GET / HTTP/1.1\r\n" + host + b"X-Big: " + b"a" * 4000 + b"\r\n\r\n", 431),
        ("a 3,000-byte URL", b"GET /" + b"a" * 3000 + b" HTTP/1.1\r\n" + host + b"\r\n", 414),
        ("Host: evil.example", b"GET /events HTTP/1.1\r\nHost: evil.example\r\n\r\n", 421),
        ("no Host", b"GET / HTTP/1.0\r\n\r\n", 400),
        ("two Content-Length", b"POST /key HTTP/1.1\r\n" + host + tok +
         b"Content-Length: 10\r\nContent-Length: 11\r\n\r\nword=16128", 400),
        ("a chunked body", b"POST /key HTTP/1.1\r\n" + host + tok +
         b"Transfer-Encoding: chunked\r\n\r\na\r\nword=16128\r\n0\r\n\r\n", 400),
    ]
    for path in (b"/", b"/app.js", b"/app.css", b"/info", b"/events"):
        cases.append(("a wrong token on " + path.decode(),
                      b"GET " + path + b" HTTP/1.1\r\n" + host + wrong + b"\r\n", 401))
    for what, request, want in cases:
        got = status(address, port, request)
        check(f"{what}: {got} (want {want})", got == want)

    # A hundred slow clients, each from an address of its own.
    base = address.rsplit(".", 2)[0]
    slow = []
    for i in range(100):
        s = socket.socket()
        s.bind((f"{base}.200.{i + 1}", 0))
        s.connect((address, port))
        s.sendall(b"GET / HTTP/1.1\r\n" + host)
        slow.append(s)
    stop = threading.Event()

    def trickle():
        while not stop.is_set():
            for s in slow:
                try:
                    s.send(b"X-Slow: 1\r\n")
                except OSError:
                    pass
            stop.wait(0.8)

    t = threading.Thread(target=trickle)
    t.start()
    answered, longest, asked = 0, 0.0, 0
    end = time.time() + 8
    while time.time() < end:
        t0 = time.time()
        asked += 1
        if status(address, port, b"GET /info HTTP/1.1\r\n" + host + b"\r\n", f"{base}.201.1") == 200:
            answered += 1
        longest = max(longest, time.time() - t0)
        time.sleep(0.05)
    stop.set()
    t.join()
    cut = 0
    for s in slow:
        s.settimeout(1.0)
        try:
            data = s.recv(4096)
            cut += 1 if not data.startswith(b"HTTP/1.1 200") else 0
        except (socket.timeout, OSError):
            pass
        s.close()
    print(f"slow clients 100, normal requests {asked}, answered {answered}, "
          f"longest {longest * 1000:.0f} ms, slow heads cut {cut}", flush=True)
    check("every normal request answered", answered == asked)
    check("longest answer under 200 ms", longest < 0.2)
    check("every trickling head cut at the deadline", cut == 100)


if __name__ == "__main__":
    main()
