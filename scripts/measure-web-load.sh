#!/usr/bin/env bash
# The engine tick's timing with the web view's server beside it, under a
# client that connects and never reads and a thousand malformed requests,
# against the tick alone:
#   scripts/measure-web-load.sh <dimoria-tickstat> [seconds]
# Prints one dimoria-tickstat result line per case. Loopback only.
set -euo pipefail
tickstat=$1
seconds=${2:-10}
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

echo "== tick alone"
"$tickstat" --seconds "$seconds" | tail -n 1

echo "== web view, a stalled client and 1000 malformed requests"
"$tickstat" --seconds "$seconds" --web "127.0.0.1:$port" >/tmp/dimoria-web-load.$$ &
pid=$!
sleep 1
python3 - "$port" "$seconds" <<'PY'
import socket, sys, time
port, seconds = int(sys.argv[1]), float(sys.argv[2])
stalled = socket.create_connection(("127.0.0.1", port))
stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
stalled.sendall(b"GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")  # never read
garbage = [b"\x16\x03\x01\x02\x00", b"GET\r\n\r\n", b"POST /key HTTP/1.1\r\n\r\n",
           b"GET /%%%% HTTP/1.1\r\n\r\n", b"\r\n\r\n\r\n"]
sent = 0
deadline = time.time() + seconds - 2
while sent < 1000 and time.time() < deadline:
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=1)
        s.sendall(garbage[sent % len(garbage)])
        s.close()
    except OSError:
        pass
    sent += 1
print(f"   {sent} malformed requests sent", flush=True)
time.sleep(max(0.0, deadline + 2 - time.time() - 0.5))
stalled.close()
PY
wait "$pid"
tail -n 1 /tmp/dimoria-web-load.$$
rm -f /tmp/dimoria-web-load.$$
