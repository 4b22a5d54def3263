# End-to-end tests of the scene editor, the chase editor and the chase
# test on the real terminal, through tmux, with the output on sACN to a
# receiver on a loopback address of the case's own (127.x.y.z: a receiver
# of another run on 127.0.0.1:5568 would take our packets):
#   editors_e2e.sh <dimoria> <dimoria-fixture-show> <case>
# Cases: scene (a fresh show), chase and chasetest (the fixture show with
# scenes 1 to 6; scene k >= 3 has DMX 1 at 10 k).
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
case_name=$3
source "$(dirname "$0")/case_setup.sh"

# Each frame line: time, terminated flag, DMX 1 to 12.
start_receiver() {
  printf '[dmx]\noutput = "sacn"\n[sacn]\ndestinations = ["%s"]\n' "$sacn_address" >"$home/dimoria.toml"
  receiver_start 1,2,3,4,5,6,7,8,9,10,11,12
}

# wire_is "L1 ... L12": 0 once the newest frame carries these levels.
wire_is() {
  local deadline=$((SECONDS + 3)) last=""
  while [ "$SECONDS" -le "$deadline" ]; do
    last=$(tail -n1 "$frames" | cut -d' ' -f3-)
    [ "$last" = "$1" ] && return 0
    sleep 0.05
  done
  echo "wire shows: $last" >&2
  return 1
}

dark="0 0 0 0 0 0 0 0 0 0 0 0"

# type_line TEXT: the text and Enter.
type_line() {
  tmx_type "$1"
  tmx_send Enter
}

case "$case_name" in
  scene)
    start_receiver
    start_console
    tmx_wait_for '初期化していいですか' || tmx_fail "no initialise question"
    tmx_send y Enter
    tmx_wait_for 'ほんとうにいいですか' || tmx_fail "no second question"
    tmx_send y Enter
    tmx_wait_for '全てのデータが初期化されました' || tmx_fail "no notice"
    tmx_send Enter
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    tmx_send F1
    tmx_wait_for 'シーン番号を指定して下さい' || tmx_fail "no scene editor"
    tmx_send F1
    type_line 12
    tmx_wait_for 'No\.:  12' || tmx_fail "scene 12 not created"
    type_line 50
    tmx_wait_for '   0 50 \.\. ' || tmx_fail "channel 1 not at 50 %"
    tmx_type c
    tmx_wait_for 'ﾁｬﾝﾈﾙ=' || tmx_fail "no channel list"
    type_line '1-5,7+10'
    tmx_wait_for '値=' || tmx_fail "no value field"
    type_line 50
    tmx_wait_for '   0 50 50 50 50 50 \.\. 50 \.\. \.\. 50  \.\. ' || tmx_fail "the channel list was not set"
    tmx_send F2
    type_line front
    tmx_wait_for 'front' || tmx_fail "no name"
    wire_is "128 128 128 128 128 0 128 0 0 128 0 0" || tmx_fail "the scene is not on the wire"
    cp "$home/DMRDATA.SCN" "$home/before.SCN"
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "the main menu was not drawn again"
    wire_is "$dark" || tmx_fail "the stage did not go dark"
    python3 - "$home/before.SCN" "$home/DMRDATA.SCN" <<'PY' || tmx_fail "DMRDATA.SCN is not as expected"
import struct, sys
before = open(sys.argv[1], "rb").read()
after = open(sys.argv[2], "rb").read()
assert len(before) == len(after) == 2000 * 323, (len(before), len(after))
levels = bytearray(300)
for ch in (1, 2, 3, 4, 5, 7, 10):
    levels[ch - 1] = 128
record = struct.pack("<h", 12) + b"front".ljust(21, b"\0") + bytes(levels)
assert after[:323] == record, after[:40]
assert after[323:] == before[323:], "bytes outside slot 0 changed"
print("slot 0 holds scene 12; the rest of the file is unchanged")
PY
    quit_console
    receiver_stop
    ;;
  chase)
    "$fixture" "$home" scenes || tmx_fail "no fixture show"
    start_receiver
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    tmx_send F2
    tmx_wait_for 'チェイス番号を指定して下さい' || tmx_fail "no chase editor"
    tmx_send F1
    type_line 1
    tmx_wait_for 'No\.:  1' || tmx_fail "no chase 1"
    for n in 3 4 5 6 1; do type_line "$n"; done
    tmx_wait_for '  5:    1  FULL' || tmx_fail "the typed steps are missing"
    tmx_wait_for '  6:          ' || tmx_fail "no empty row"
    wire_is "$dark" || tmx_fail "the empty row is not dark"
    tmx_send Up Up Up
    wire_is "50 0 0 0 0 0 0 0 0 0 0 0" || tmx_fail "step 3 (scene 5) is not on the wire"
    tmx_send F4
    tmx_wait_for 'シーン・データの一覧' || tmx_fail "no scene list"
    type_line 2
    tmx_send Enter
    tmx_wait_for '  3:    2  HALF' || tmx_fail "scene 2 not inserted at step 3"
    tmx_wait_for '  4:    5  S5' || tmx_fail "the old step 3 did not move to 4"
    tmx_send Up
    wire_is "0 0 0 0 0 0 0 0 0 0 128 0" || tmx_fail "step 3 (scene 2) is not on the wire"
    # Chase 2: scenes 1 to 5 reversed; a copy from the empty chase 9 changes nothing.
    tmx_send F1
    type_line 2
    tmx_wait_for 'No\.:  2' || tmx_fail "no chase 2"
    for n in 1 2 3 4 5; do type_line "$n"; done
    tmx_wait_for '  5:    5  S5' || tmx_fail "chase 2 steps missing"
    tmx_send F5
    tmx_wait_for 'ｽﾃｯﾌﾟを逆順にしますか' || tmx_fail "no reverse question"
    tmx_send y Enter
    tmx_wait_for '  1:    5  S5' || tmx_fail "not reversed"
    tmx_send F7
    tmx_wait_for '複写ﾁｪｲｽ No\.=' || tmx_fail "no copy prompt"
    type_line 9
    sleep 0.3
    tmx_capture | grep -q '  1:    5  S5' || tmx_fail "the copy from an empty chase changed the chase"
    tmx_capture | grep -q '  5:    1  FULL' || tmx_fail "the copy from an empty chase changed the chase"
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "the main menu was not drawn again"
    wire_is "$dark" || tmx_fail "the stage did not go dark"
    python3 - "$home/DMRDATA.CHS" <<'PY' || tmx_fail "DMRDATA.CHS is not as expected"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert len(data) == 200 * 122, len(data)
def record(steps):
    padded = list(steps) + [-1] * (50 - len(steps))
    return b"\0" * 21 + bytes([len(steps)]) + struct.pack("<50h", *padded)
assert data[0:122] == record([2, 3, 1, 4, 5, 0]), data[0:60]
assert data[122:244] == record([4, 3, 2, 1, 0]), data[122:182]
empty = record([])
assert all(data[i * 122:(i + 1) * 122] == empty for i in range(2, 200)), "other chases changed"
print("chases 1 and 2 hold their steps; the others are empty")
PY
    quit_console
    receiver_stop
    ;;
  chasetest)
    "$fixture" "$home" scenes || tmx_fail "no fixture show"
    start_receiver
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    tmx_send F2
    tmx_wait_for 'チェイス番号を指定して下さい' || tmx_fail "no chase editor"
    tmx_send F1
    type_line 3
    for n in 3 4 5 6; do type_line "$n"; done
    tmx_wait_for '  4:    6  S6' || tmx_fail "the steps are missing"
    tmx_send F9
    tmx_wait_for 'チェイスのテスト実行' || tmx_fail "no chase test"
    tmx_send F1
    tmx_wait_for 'タップ' || tmx_fail "no step time field"
    type_line 0.5
    tmx_send F2
    type_line 0
    tmx_wait_for ' ST:_0\.50 XT:_0\.0:N' || tmx_fail "the parameters are not shown"
    tmx_send F5
    tmx_wait_for 'ｽﾃｯﾌﾟ: [1-4]' || tmx_fail "the chase does not run"
    sleep 3.2
    tmx_send F6
    wire_is "$dark" || tmx_fail "F6 did not stop the chase"
    tmx_send Escape
    tmx_wait_for 'チェイス・データの編集' || tmx_fail "not back in the editor"
    tmx_send F9
    tmx_wait_for 'チェイスのテスト実行' || tmx_fail "no second chase test"
    tmx_wait_for ' ST:_0\.50 XT:_0\.0:N' || tmx_fail "the parameters are not shown again"
    tmx_send Escape
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "the main menu was not drawn again"
    quit_console
    receiver_stop
    # DMX 1 steps 30, 40, 50, 60, 30 ... every 0.5 s while the chase runs:
    # each change within one tick plus one pass of the step time.
    awk '
      { v = $3 }
      v != last && v > 0 && last > 0 {
        if (prev_t) {
          d = $1 - prev_t
          n++
          if (d < 0.47 || d > 0.53) bad++
          if (d < min || !min) min = d
          if (d > max) max = d
        }
        prev_t = $1
        if (v != 10 * (((last / 10) - 3 + 1) % 4 + 3)) order++
      }
      v > 0 && last == 0 && !prev_t { prev_t = $1 }
      { last = v }
      END {
        printf "%d step changes, %.4f to %.4f s apart\n", n, min, max
        if (n < 4) { print "too few steps"; exit 1 }
        if (bad) { print "step time off"; exit 1 }
        if (order) { print "steps out of order"; exit 1 }
      }' "$frames" || tmx_fail "the steps do not follow the step time"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
