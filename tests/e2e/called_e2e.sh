# Running a show by hand through the real console in tmux: GO and BACK on
# the run screen, GO over OSC from an allowed and a refused sender, and the
# grand master, with an sACN receiver checking the levels on the wire.
#   called_e2e.sh <dimoria> <dimoria-fixture-show> <artefact-dir> <case>
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
artefacts=$3
case_name=$4
source "$(dirname "$0")/case_setup.sh"
TMX_TIMEOUT=20
mkdir -p "$artefacts"
osc_port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
sender_pid=""
stop_sender() {
  if [ -n "$sender_pid" ]; then kill "$sender_pid" 2>/dev/null || true; fi
}
trap 'stop_sender; cleanup_case' EXIT

# The levels of the receiver's channels in the last packet that arrived.
levels() { tail -n 1 "$frames" | cut -d' ' -f3-; }
# expect_levels WHAT LEVELS: waits (bounded) until the wire shows LEVELS.
expect_levels() {
  for _ in $(seq 60); do
    [ "$(levels)" = "$2" ] && { echo "$1: $2"; return 0; }
    sleep 0.05
  done
  tmx_fail "$1: the wire shows '$(levels)', want '$2'"
}
# osc FROM PATH TYPES VALUES...: one OSC message to the console's port from
# the loopback address FROM.
osc() {
  python3 - "$osc_port" "$@" <<'PY'
import socket, struct, sys
port, source, path, types = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
def pad(b):
    return b + b"\0" * (4 - len(b) % 4)
data = pad(path.encode()) + pad(("," + types).encode())
for t, v in zip(types, sys.argv[5:]):
    data += struct.pack(">i", int(v)) if t == "i" else struct.pack(">f", float(v))
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((source, 0))
s.sendto(data, ("127.0.0.1", port))
PY
}

open_run_screen() {
  tmx_start "$dimoria"
  tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
  tmx_send F5
  tmx_wait_for '内部クロック実行' || tmx_fail "F5 did not open the run screen"
}
leave_and_quit() {
  tmx_send Escape
  tmx_wait_for '終了してもいいですか' || tmx_fail "no leave question"
  tmx_send y Enter
  tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"
  tmx_send F10
  tmx_wait_for 'その他のメニュー' || tmx_fail "no other menu"
  tmx_send F10
  tmx_wait_for '終了しますか' || tmx_fail "no quit question"
  tmx_send y Enter
  [ "$(tmx_wait_exit)" = 0 ] || tmx_fail "the console did not end cleanly"
}
show_sums() { (cd "$home" && md5sum DMRDATA.*); }

case "$case_name" in
  go_back)
    "$fixture" "$home" sevencues || tmx_fail "no fixture show"
    cat >"$home/dimoria.toml" <<TOML
[dmx]
output = "sacn"
[sacn]
destinations = ["$sacn_address"]
[run]
called_programs = [2]
back_time = 0.5
TOML
    receiver_start 21,22,23,24,25,26,27
    open_run_screen
    # A first visit writes the settings as every visit does (the programs'
    # ranges); the called run below must not change a byte of any file.
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "Esc did not leave the idle run screen"
    before=$(show_sums)
    tmx_send F5
    tmx_wait_for '内部クロック実行' || tmx_fail "F5 did not open the run screen again"
    tmx_send Down
    tmx_wait_for ' 2:' || tmx_fail "program 2 not shown"
    tmx_wait_for '手動' || tmx_fail "program 2 is not in called run"
    tmx_send F5
    sleep 2  # the clock stands still: nothing fires by itself
    expect_levels "started" "0 0 0 0 0 0 0"
    want=("255 0 0 0 0 0 0" "0 255 0 0 0 0 0" "0 0 255 0 0 0 0" "0 0 0 255 0 0 0"
          "0 0 0 0 255 0 0" "0 0 0 0 0 255 0" "0 0 0 0 0 0 255")
    for k in 1 2 3 4 5 6 7; do
      tmx_send Space
      expect_levels "GO $k (cue $k)" "${want[$((k - 1))]}"
      tmx_wait_for "   $k. " || tmx_fail "cue $k is not the current cue"
    done
    tmx_send Space
    tmx_wait_for '最後のｷｭｰです' || tmx_fail "a GO past the last cue said nothing"
    expect_levels "GO past the end" "${want[6]}"
    tmx_send BSpace
    expect_levels "BACK (cue 6)" "${want[5]}"
    tmx_send BSpace
    expect_levels "BACK (cue 5)" "${want[4]}"
    tmx_send Space
    expect_levels "GO (cue 6)" "${want[5]}"
    tmx_type 2
    tmx_wait_for 'ｷｭｰ番号: 2_' || tmx_fail "no cue number entry"
    tmx_send Enter
    expect_levels "GO to cue 2" "${want[1]}"
    tmx_capture >"$artefacts/called-run-screen.txt"
    leave_and_quit
    receiver_stop
    [ "$(show_sums)" = "$before" ] || tmx_fail "the show files changed: $(diff <(echo "$before") <(show_sums))"
    echo "show files unchanged: $(echo "$before" | md5sum | cut -c1-12)"
    ;;
  osc)
    "$fixture" "$home" sevencues || tmx_fail "no fixture show"
    cat >"$home/dimoria.toml" <<TOML
[dmx]
output = "sacn"
[sacn]
destinations = ["$sacn_address"]
[contacts]
source = "osc"
osc_port = $osc_port
allow = ["127.0.0.1"]
[run]
called_programs = [2]
TOML
    receiver_start 21,22,23
    open_run_screen
    tmx_send Down F5
    tmx_wait_for '手動' || tmx_fail "program 2 is not in called run"
    osc 127.0.0.1 /dimoria/go i 2
    expect_levels "OSC GO from 127.0.0.1" "255 0 0"
    osc 127.0.0.2 /dimoria/go i 2
    sleep 1
    [ "$(levels)" = "255 0 0" ] || tmx_fail "a GO from 127.0.0.2 was taken: $(levels)"
    echo "OSC GO from 127.0.0.2 (not allowed): refused, the wire stays $(levels)"
    osc 127.0.0.1 /dimoria/go f 2.0
    expect_levels "OSC GO (a float program number)" "0 255 0"
    osc 127.0.0.1 /dimoria/back i 2
    expect_levels "OSC BACK" "255 0 0"
    osc 127.0.0.1 /dimoria/goto if 2 3.0
    expect_levels "OSC GO to cue 3" "0 0 255"
    osc 127.0.0.1 /dimoria/go i 17
    sleep 0.5
    [ "$(levels)" = "0 0 255" ] || tmx_fail "a GO of program 17 did something"
    leave_and_quit
    receiver_stop
    ;;
  master)
    "$fixture" "$home" || tmx_fail "no fixture show"
    # The input listens on the interface's address: 127.0.0.1, port 5568
    # (the test holds the lock of that port).
    input_address=127.0.0.1
    cat >"$home/dimoria.toml" <<TOML
[dmx]
output = "sacn"
input = "sacn"
[sacn]
destinations = ["$sacn_address"]
interface = "$input_address"
input_universe = 2
[contacts]
source = "osc"
osc_port = $osc_port
TOML
    receiver_start 1,11,12
    python3 "$here/sacn_sender.py" 127.0.0.1 "$input_address" 5568 2 12=200 &
    sender_pid=$!
    open_run_screen
    tmx_wait_for 'GM:100%' || tmx_fail "the master is not shown at 100 %"
    # Program 1: channels 1-10 cut to full at 1.0 s, channel 11 to half at 3.0 s.
    tmx_send F5
    sleep 4.5
    expect_levels "program 1 at full, input on channel 12" "255 128 200"
    tmx_send F9
    tmx_wait_for 'ﾏｽﾀｰ' || tmx_fail "F9 opened no level entry"
    tmx_type 50
    tmx_send Enter
    expect_levels "master 50 % (input unchanged)" "128 64 200"
    tmx_wait_for 'GM: 50%' || tmx_fail "the master is not shown at 50 %"
    osc 127.0.0.1 /dimoria/master f 0.0
    expect_levels "master 0 by OSC" "0 0 200"
    osc 127.0.0.1 /dimoria/master f 1.0
    expect_levels "master 100 % by OSC" "255 128 200"
    tmx_capture >"$artefacts/master-run-screen.txt"
    stop_sender
    leave_and_quit
    receiver_stop
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"
