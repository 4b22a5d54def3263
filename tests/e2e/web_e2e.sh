# End-to-end tests of the web view: the console in tmux with [web]
# configured on loopback, the page in headless Chromium, keys over HTTP.
#   web_e2e.sh <dimoria> <dimoria-fixture-show> <artefact-dir> <case>
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
artefacts=$3
case_name=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/case_setup.sh"
TMX_TIMEOUT=20
# The console keeps its sACN CID as machine state: here, not in $HOME.
export XDG_STATE_HOME="$home/state"
token="e2e-token-0123456789"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# http METHOD PATH [TOKEN] [BODY]: prints the status code.
http() {
  python3 - "$port" "$@" <<'PY'
import sys, urllib.request, urllib.error
port, method, path = sys.argv[1], sys.argv[2], sys.argv[3]
token = sys.argv[4] if len(sys.argv) > 4 else ""
body = sys.argv[5].encode() if len(sys.argv) > 5 else None
req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=body, method=method)
if token:
    req.add_header("X-Dimoria-Token", token)
try:
    with urllib.request.urlopen(req, timeout=5) as r:
        print(r.status)
except urllib.error.HTTPError as e:
    print(e.code)
PY
}

write_config() {
  "$fixture" "$home" || tmx_fail "no fixture show"
  cat >"$home/dimoria.toml" <<TOML
[dmx]
output = "sacn"
[sacn]
destinations = ["$sacn_address"]
[web]
listen = "127.0.0.1:$port"
token = "$token"
keys = true
TOML
}

case "$case_name" in
  page)
    write_config
    receiver_start
    tmx_start "$dimoria"
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    mkdir -p "$artefacts"
    /usr/bin/python3 -B "$here/web_page_check.py" "http://127.0.0.1:$port/" "$token" \
      "$artefacts/web-view.png" || tmx_fail "the page check failed"
    tmx_wait_for '内部クロック実行' || tmx_fail "the terminal does not show the run screen"
    awk '$2 == 255 { seen = 1 } END { exit seen ? 0 : 1 }' "$frames" ||
      tmx_fail "the receiver did not see channel 1 at 255"
    ;;
  go)
    # GO, BACK and the master from the page, checked on the wire too.
    write_config
    "$fixture" "$home" sevencues || tmx_fail "no fixture show"
    printf '[run]\ncalled_programs = [2]\nback_time = 0\n' >>"$home/dimoria.toml"
    frames="$home/frames.txt"
    python3 "$here/sacn_receiver.py" "$sacn_address" 5568 "$frames" 21,22 &
    receiver_pid=$!
    for _ in $(seq 100); do [ -e "$frames" ] && break; sleep 0.05; done
    tmx_start "$dimoria"
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    mkdir -p "$artefacts"
    /usr/bin/python3 -B "$here/web_go_check.py" "http://127.0.0.1:$port/" "$token" \
      "$artefacts/web-go.png" || tmx_fail "the page check failed"
    tmx_wait_for 'GM: 50%' || tmx_fail "the terminal does not show the master at 50 %"
    [ "$(tail -n 1 "$frames" | cut -d' ' -f3-)" = "128 0" ] ||
      tmx_fail "the wire shows $(tail -n 1 "$frames"), want DMX 21 at 128"
    ;;
  refused)
    write_config
    tmx_start "$dimoria"
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    before=$(tmx_capture)
    # F5 as a key word, without the token and with a wrong one.
    [ "$(http POST /key '' 'word=16128')" = 401 ] || tmx_fail "a key without the token was not refused"
    [ "$(http POST /key 'wrong-token-000000000' 'word=16128')" = 401 ] ||
      tmx_fail "a key with a wrong token was not refused"
    [ "$(http GET /events 'wrong-token-000000000')" = 401 ] || tmx_fail "a wrong token got the view"
    sleep 0.5
    [ "$(tmx_capture)" = "$before" ] || tmx_fail "the screen changed"
    # With the token the same key opens the run screen.
    [ "$(http POST /key "$token" 'word=16128')" = 204 ] || tmx_fail "the key with the token was refused"
    tmx_wait_for '内部クロック実行' || tmx_fail "the key did not reach the console"
    ;;
  doors)
    # The console on a loopback address of the test's own; a raw client
    # knocks on every door and a hundred slow clients trickle their heads.
    web_address="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).1"
    "$fixture" "$home" || tmx_fail "no fixture show"
    printf '[web]\nlisten = "%s:%s"\ntoken = "%s"\nkeys = true\n' "$web_address" "$port" "$token" \
      >"$home/dimoria.toml"
    tmx_start "$dimoria"
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    before=$(tmx_capture)
    python3 "$here/web_doors_check.py" "$web_address" "$port" "$token" | tee "$home/doors.txt"
    [ "${PIPESTATUS[0]}" = 0 ] || tmx_fail "a door did not hold"
    mkdir -p "$artefacts" && cp "$home/doors.txt" "$artefacts/web-doors.txt"
    # Refused keys changed nothing on the console.
    [ "$(tmx_capture)" = "$before" ] || tmx_fail "the screen changed"
    ;;
  remote)
    "$fixture" "$home" || { echo "no fixture show"; exit 1; }
    printf '[web]\nlisten = "0.0.0.0:%s"\n' "$port" >"$home/dimoria.toml"
    out=$(DIMORIA_HOME=$home "$dimoria" 2>&1 </dev/null)
    rc=$?
    [ "$rc" = 1 ] || { echo "FAIL: exit $rc"; exit 1; }
    case "$out" in
      *"web.listen: a web view on a non-loopback address needs web.token"*) ;;
      *) echo "FAIL: message: $out"; exit 1 ;;
    esac
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"
