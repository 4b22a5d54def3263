# End-to-end test of the cue program editor on the real terminal, through
# tmux: a program typed into a fresh show line by line, the bytes of
# DMRDATA.CUE and DMRDATA.CUX checked, then the program run on the run
# screen with the levels checked on the wire by an sACN receiver on a
# loopback address of the case's own and the MIDI bytes in a raw: file.
#   cue_editor_e2e.sh <dimoria> <dimoria-fixture-show> <case>
# Case: program.
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
case_name=$3
source "$(dirname "$0")/case_setup.sh"

midi="$home/midi.bin"
start_receiver() {
  printf '[dmx]\noutput = "sacn"\n[sacn]\ndestinations = ["%s"]\n[midi]\noutput = "raw:%s"\n' \
    "$sacn_address" "$midi" >"$home/dimoria.toml"
  : >"$midi"
  receiver_start 1
}

# field_entry TEXT: a value typed into the field under the cursor.
field_entry() {
  tmx_type "$1"
  tmx_send Enter
  sleep 0.15
}

# start_at SECONDS: the cursor is on field 0 of the first empty line; the
# start time's seconds are typed and the cursor goes on to the type field.
start_at() {
  tmx_send Right Right Right
  field_entry "$1"
  tmx_send Right
  sleep 0.1
}

# pick HOTKEY: the type field's list of the other types.
pick() {
  tmx_send F3
  tmx_wait_for '外部機器の制御' || tmx_fail "no list of other types"
  tmx_type "$1"
  sleep 0.5
}

case "$case_name" in
  program)
    start_receiver
    start_console
    tmx_wait_for '初期化していいですか' || tmx_fail "no initialise question"
    tmx_send y Enter
    tmx_wait_for 'ほんとうにいいですか' || tmx_fail "no second question"
    tmx_send y Enter
    tmx_wait_for '全てのデータが初期化されました' || tmx_fail "no notice"
    tmx_send Enter
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    cp "$home/DMRDATA.CUE" "$home/before.CUE"
    cp "$home/DMRDATA.CUX" "$home/before.CUX"
    tmx_send F3
    tmx_wait_for 'キュー・プログラムの編集' || tmx_fail "no cue editor"
    tmx_wait_for 'ﾌﾟﾛｸﾞﾗﾑ No\.: 1' || tmx_fail "not on program 1"
    # Line 1: scene 5 (new) at 1.0 s, cross time 2.5 s on curve S; its
    # channel 1 set to 50 % in the scene editor opened from the line.
    tmx_send Down
    start_at 1
    tmx_send F1
    tmx_wait_for 'シーンのｸﾛｽﾌｪｰﾄﾞ･ﾀｲﾑ' || tmx_fail "no scene line"
    field_entry 2.5
    tmx_send F4
    tmx_wait_for 'シーンNo\.' || tmx_fail "not on the scene number"
    tmx_type 5
    tmx_send Enter
    tmx_wait_for '新規シーン \?' || tmx_fail "no new scene question"
    tmx_send Enter
    tmx_wait_for 'XT:_2\.5:S No\.   5 ____ ____' || tmx_fail "the scene line is not shown"
    tmx_send Left F8
    tmx_wait_for 'No\.:   5' || tmx_fail "no scene editor on scene 5"
    field_entry 50
    tmx_wait_for '   0 50 \.\. ' || tmx_fail "channel 1 not at 50 %"
    tmx_send Escape
    tmx_wait_for 'ｻｲｽﾞ:   2' || tmx_fail "not back in the cue editor"
    tmx_wait_for 'XT:_2\.5:S No\.___5 ____ ____' || tmx_fail "the edited scene still shows the new-scene mark"
    # Line 2: chase 1 (made in the chase editor from the line) at 10 s.
    tmx_send Down
    start_at 10
    tmx_send F2
    tmx_wait_for 'チェイスのﾌｪｰﾄﾞｲﾝ･ﾀｲﾑ|チェイスのﾌｪｰﾄﾞｱｳﾄ･ﾀｲﾑ' || tmx_fail "no chase line"
    tmx_send Right Right F8
    tmx_wait_for 'チェイス番号を指定して下さい' || tmx_fail "no chase editor"
    tmx_send F1
    field_entry 1
    tmx_wait_for 'No\.:  1' || tmx_fail "no chase 1"
    field_entry 5
    tmx_wait_for '  1:    5' || tmx_fail "the step is missing"
    tmx_send Escape
    tmx_wait_for 'ｻｲｽﾞ:   3' || tmx_fail "not back in the cue editor"
    field_entry 1
    tmx_wait_for 'チェイスのｽﾃｯﾌﾟ･ﾀｲﾑ' || tmx_fail "the chase number was not taken"
    # Line 3: a comment at 11 s.
    tmx_send Down
    start_at 11
    tmx_send F4
    tmx_send F1
    field_entry HELLO
    tmx_wait_for '【HELLO     】' || tmx_fail "no comment"
    # Line 4: MIDI program change 42 on channel 2 at 12 s.
    tmx_send Down
    start_at 12
    pick 5
    tmx_send Right F4 Right
    field_entry 2
    field_entry 42
    tmx_wait_for 'ProgChg Ch\.:02 Data: 42' || tmx_fail "no program change"
    # Line 5: MMC LOCATE 01:02:03:04 to device 127 at 13 s; the last field
    # moves on to the next line.
    tmx_send Down
    start_at 13
    pick 3
    field_entry 127
    field_entry 1
    field_entry 2
    field_entry 3
    field_entry 4
    tmx_wait_for 'LOCATE  ID:127 TC:01:02:03:04' || tmx_fail "no LOCATE"
    # Line 6: LD SEARCH frame 12345 at 14 s (no RS-232 port: address 1).
    start_at 14
    pick 8
    tmx_send Right Right
    field_entry 12345
    tmx_wait_for 'SEARCH  ADR:1 FRM:0012345' || tmx_fail "no SEARCH"
    # Line 7: RS-232 SEND "PLAY" at 15 s.
    start_at 15
    pick 9
    tmx_send Right Right F1
    field_entry PLAY
    tmx_wait_for 'SEND  ADR:1 MES:PLAY' || tmx_fail "no SEND"
    tmx_wait_for 'ｻｲｽﾞ:   8' || tmx_fail "the program is not 8 lines"
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "the main menu was not drawn again"
    python3 - "$home/before.CUE" "$home/DMRDATA.CUE" "$home/before.CUX" "$home/DMRDATA.CUX" \
      "$home/DMRDATA.SCN" <<'PY' || tmx_fail "the cue files are not as expected"
import struct, sys
before, after, cux_before, cux_after, scn = (open(p, "rb").read() for p in sys.argv[1:6])
assert len(before) == len(after) == 16 * 9500, (len(before), len(after))
assert after[9500:] == before[9500:], "programs 2 to 16 changed"
assert cux_after == cux_before, "the cue numbers changed"
def line(data, i):
    raw = data[i * 19:(i + 1) * 19]
    typ, start, flags = struct.unpack("<hih", raw[:8])
    return typ, start, raw[8:]
def expect(i, typ, start, body_prefix):
    t, s, body = line(after, i)
    _, _, old = line(before, i)
    assert (t, s) == (typ, start), (i, t, s)
    assert body[:len(body_prefix)] == body_prefix, (i, body.hex(), body_prefix.hex())
    assert body[len(body_prefix):] == old[len(body_prefix):], (i, "unused body bytes changed")
expect(0, 1, 0, b"")
expect(1, 2, 10, struct.pack("<Hchhh", 125, b"S", 0, -1, -1))
expect(2, 3, 100, struct.pack("<HchHHc", 0, b"N", 0, 50, 0, b"N"))
expect(3, 5, 110, b"HELLO".ljust(11, b"\0"))
expect(4, 15, 120, bytes([0xC0, 1, 42, 0]))
expect(5, 13, 130, bytes([1, 2, 3, 4, 127]))
expect(6, 10, 140, struct.pack("<BI", 0, 12345))
expect(7, 11, 150, b"\0" + b"PLAY".ljust(10, b"\0"))
assert line(after, 8)[0] == 0, "line 9 is not empty"
# Scene 5 in slot 0 with channel 1 at 50 %; the scene editor took away the
# mark of a scene made from a cue line (its name is empty).
number, = struct.unpack("<h", scn[:2])
assert number == 5 and scn[2:23] == bytes(21) and scn[23] == 128, scn[:24].hex()
print("program 1 holds the eight typed lines; the rest of the files is unchanged")
PY
    # The program on the run screen: scene 5 cross-fades in over 2.5 s, the
    # MIDI lines reach the raw MIDI file.
    tmx_send F5
    tmx_wait_for '内部クロック実行' || tmx_fail "no run screen"
    tmx_send F5
    tmx_wait_for 'CLK:00:00:1[4-9]' 20 || tmx_fail "the show clock did not reach 14 s"
    tmx_send Escape
    tmx_wait_for '終了してもいいですか' || tmx_fail "no question"
    tmx_send y Enter
    tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"
    quit_console
    receiver_stop
    # The last rise of channel 1 from dark to 50 % is the run's (the scene
    # editor put the scene on stage at once before).
    awk '
      $3 == 0 { t0 = 0; rising = 1 }
      $3 > 0 && rising && !t0 { t0 = $1; between = 0 }
      $3 > 0 && $3 < 128 && rising { between++ }
      $3 >= 128 && rising && t0 { r0 = t0; r1 = $1; n = between; rising = 0 }
      END {
        printf "channel 1 rose from %.3f to %.3f s (%d frames between)\n", r0, r1, n
        if (!r1) { print "channel 1 never reached 50 %"; exit 1 }
        if (r1 - r0 < 2.1 || r1 - r0 > 2.7) { print "not a 2.5 s cross-fade"; exit 1 }
        if (n < 20) { print "no fade between"; exit 1 }
      }' "$frames" || tmx_fail "the scene did not cross-fade in 2.5 s"
    python3 - "$midi" <<'PY' || tmx_fail "the MIDI bytes are not as expected"
import sys
data = open(sys.argv[1], "rb").read()
assert bytes([0xC1, 42]) in data, data.hex()
at = data.find(bytes([0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01]))
assert at >= 0, data.hex()
hours, minutes, seconds, frames, sub, end = data[at + 7:at + 13]
assert (hours & 0x1F, minutes, seconds, frames, end) == (1, 2, 3, 4, 0xF7), data[at:].hex()
print("program change and LOCATE on the MIDI output:", data.hex())
PY
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
