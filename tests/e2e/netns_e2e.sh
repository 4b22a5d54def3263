# End-to-end tests of an output that reaches nobody, inside a network
# namespace the test makes itself (unshare), so this machine's own network
# is never touched: at first only loopback is up and there is no default
# route, so Art-Net's broadcast has nowhere to go; then the case adds a
# default route inside the namespace.
#   netns_e2e.sh <dimoria> <dimoria-fixture-show> <case>
source "$(dirname "$0")/cases.sh"
set -u
dimoria=$1
fixture=$2
case_name=$3

# Runs the rest of this script inside a new user and network namespace.
if [ -z "${DIMORIA_IN_NETNS:-}" ]; then
  if ! unshare -rn true 2>/dev/null; then
    echo "SKIP: no network namespaces here (unshare -rn)"
    exit 77
  fi
  DIMORIA_IN_NETNS=1 exec unshare -rn bash "$0" "$@"
fi
ip link set lo up || { echo "FAIL: loopback in the namespace"; exit 1; }

source "$(dirname "$0")/case_setup.sh"
TMX_TIMEOUT=20
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# The first event of the web view's stream.
first_event() {
  python3 - "$port" <<'PY'
import sys, urllib.request
req = urllib.request.Request(f"http://127.0.0.1:{sys.argv[1]}/events")
with urllib.request.urlopen(req, timeout=5) as r:
    for line in r:
        if line.startswith(b"data: "):
            print(line.decode()[:200])
            break
PY
}

"$fixture" "$home" || tmx_fail "no fixture show"
cat >"$home/dimoria.toml" <<TOML
[dmx]
output = "artnet"
[web]
listen = "127.0.0.1:$port"
TOML
# The same output without the web view, for --check beside a running console.
printf '[dmx]\noutput = "artnet"\n' >"$home/artnet.toml"

case "$case_name" in
  unreachable)
    out=$(DIMORIA_HOME=$home DIMORIA_CONFIG=$home/artnet.toml "$dimoria" --check 2>&1) || tmx_fail "--check failed: $out"
    case "$out" in
      *"warning: Art-Net output: no route to 255.255.255.255: Network is unreachable (every send would fail)"*) ;;
      *) tmx_fail "--check gave no route warning: $out" ;;
    esac
    tmx_start "$dimoria"
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    # The status cell, bottom right, says the output reaches nobody.
    tmx_wait_for 'DMX *$' || tmx_fail "the status cell shows no output fault"
    tmx_row 24 | grep -q 'DMX *$' || tmx_fail "the fault is not in the status cell: $(tmx_row 24)"
    tmx_capture >"${NETNS_SHOW:-/dev/null}.fault.txt" 2>/dev/null || true
    case "$(first_event)" in
      *'"fault":"DMX output reaches nobody: every send fails"'*) ;;
      *) tmx_fail "the web view shows no fault" ;;
    esac
    # A route inside the namespace: the next frame goes out and the fault
    # is gone from the screen and the web view.
    ip route add default dev lo || tmx_fail "no route added"
    for _ in $(seq 100); do
      tmx_row 24 | grep -q 'OK *$' && break
      sleep 0.1
    done
    tmx_row 24 | grep -q 'OK *$' || tmx_fail "the fault stayed after the route came: $(tmx_row 24)"
    tmx_capture >"${NETNS_SHOW:-/dev/null}.clear.txt" 2>/dev/null || true
    case "$(first_event)" in
      *'"fault":null'*) ;;
      *) tmx_fail "the web view still shows the fault" ;;
    esac
    out=$(DIMORIA_HOME=$home DIMORIA_CONFIG=$home/artnet.toml "$dimoria" --check 2>&1)
    case "$out" in
      *warning*) tmx_fail "--check still warns: $out" ;;
    esac
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"
