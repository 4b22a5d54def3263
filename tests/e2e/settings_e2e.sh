# End-to-end tests of the settings screens on the real terminal, through
# tmux, with the levels read off the wire by an sACN receiver:
#   settings_e2e.sh <dimoria> <dimoria-fixture-show> <case>
# Cases:
#   output  DMX channel 20 patched to control channel 3 and channel 3
#           unpatched, then a 50 % limit on channel 20; scene 1 (control
#           channels 1 to 10 at full) played after each; PAT and LMT checked
#           byte for byte.
#   check   the patch screen's check output: F1 on DMX channel 20 puts 255
#           on its slot with the stage dark, F2 ends it, and so does leaving
#           the screen; PAT keeps the one-to-one patch.
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
case_name=$3
source "$(dirname "$0")/case_setup.sh"

# wait_frame FROM CONDITION [SECONDS]: 0 once a frame after line FROM of the
# frames file meets the awk CONDITION ($3 slot 1, $4 slot 3, $5 slot 20;
# $2 is the stream-terminated flag).
wait_frame() {
  local deadline=$((SECONDS + ${3:-$TMX_TIMEOUT}))
  while [ "$SECONDS" -le "$deadline" ]; do
    if awk -v from="$1" "NR > from && ($2) { found = 1 } END { exit !found }" "$frames"; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}
frame_count() { wc -l <"$frames"; }

# Plays program 1 on the run screen until scene 1 is in, then leaves it.
play_scene_one() {
  tmx_send F5
  tmx_wait_for '内部クロック実行' || tmx_fail "no run screen"
  local from
  from=$(frame_count)
  tmx_send F5
  wait_frame "$from" '$3 == 255' 12 || tmx_fail "scene 1 did not come in: $(tail -1 "$frames")"
  # A few frames more, so the one checked is the settled output.
  sleep 0.3
  tail -1 "$frames"
  tmx_send Escape
  tmx_wait_for '終了してもいいですか' || tmx_fail "no question"
  tmx_send y Enter
  tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"
}

# The fixture show, sACN to the receiver, and the console in its main menu.
start_console_with_receiver() {
  "$fixture" "$home" || tmx_fail "no fixture show"
  printf '[dmx]\noutput = "sacn"\n[sacn]\ndestinations = ["%s"]\n' "$sacn_address" \
    >"$home/dimoria.toml"
  receiver_start 1,3,20
  tmx_start "$dimoria"
  tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
}

# check_pat PYTHON-STATEMENTS: PAT must hold the one-to-one patch after the
# statements changed the list `patch`.
check_pat() {
  python3 - "$home" "$1" <<'PY' || tmx_fail "PAT does not hold the expected bytes"
import struct, sys
pat = open(f"{sys.argv[1]}/DMRDATA.PAT", "rb").read()
patch = [i if i < 300 else -1 for i in range(512)]
exec(sys.argv[2])
want = bytes(21) + struct.pack("<512h", *patch)
if pat != want:
    diffs = [i for i in range(min(len(pat), len(want))) if pat[i] != want[i]]
    print(f"PAT: {len(pat)} bytes, differs at {diffs[:8]}")
    sys.exit(1)
PY
}

case "$case_name" in
  check)
    start_console_with_receiver
    tmx_send F9
    tmx_wait_for '設定メニュー' || tmx_fail "no settings menu"
    tmx_send F2
    tmx_wait_for 'パッチの設定' || tmx_fail "no patch screen"
    tmx_send Down Right Right Right Right Right Right Right Right Right
    tmx_wait_for '出力 ch\.: +20 ' || tmx_fail "the cursor is not on channel 20"
    from=$(frame_count)
    tmx_send F1
    wait_frame "$from" '$5 == 255 && $3 == 0' || tmx_fail "no check output on slot 20"
    tmx_wait_for 'CHK' || tmx_fail "the cell does not show CHK"
    from=$(frame_count)
    tmx_send F2
    wait_frame "$from" '$5 == 0' || tmx_fail "F2 did not end the check"
    from=$(frame_count)
    tmx_send F1
    wait_frame "$from" '$5 == 255' || tmx_fail "no second check output"
    from=$(frame_count)
    tmx_send Escape
    tmx_wait_for '設定メニュー' || tmx_fail "not back in the settings menu"
    wait_frame "$from" '$5 == 0' || tmx_fail "leaving the screen did not end the check"
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"
    quit_console
    check_pat ""
    ;;
  output)
    start_console_with_receiver

    # Patch: DMX channel 20 (row 2, last cell) to control channel 3, then
    # DMX channel 3 released.
    tmx_send F9
    tmx_wait_for '設定メニュー' || tmx_fail "no settings menu"
    tmx_send F2
    tmx_wait_for 'パッチの設定' || tmx_fail "no patch screen"
    tmx_send Down Right Right Right Right Right Right Right Right Right
    tmx_wait_for '出力 ch\.: +20 ' || tmx_fail "the cursor is not on channel 20"
    tmx_type 3
    tmx_send Enter
    tmx_wait_for '出力 ch\.: +21 ' || tmx_fail "the cursor did not move on after the entry"
    tmx_send Home Right Right F4
    tmx_wait_for '出力 ch\.: +4 ' || tmx_fail "the cursor did not move on after F4"
    tmx_send Escape
    tmx_wait_for '設定メニュー' || tmx_fail "not back in the settings menu"
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"

    line=$(play_scene_one)
    read -r _ _ slot1 slot3 slot20 <<<"$line"
    [ "$slot1 $slot3 $slot20" = "255 0 255" ] ||
      tmx_fail "after the patch: slots 1, 3, 20 = $slot1 $slot3 $slot20, wanted 255 0 255"

    # Limit: 50 % on DMX channel 20.
    tmx_send F9
    tmx_wait_for '設定メニュー' || tmx_fail "no settings menu"
    tmx_send F4
    tmx_wait_for '上限設定' || tmx_fail "no limit screen"
    tmx_send Down Right Right Right Right Right Right Right Right Right
    tmx_wait_for '出力 ch\.: +20 ' || tmx_fail "the cursor is not on channel 20"
    tmx_send F6
    tmx_wait_for '出力 ch\.: +21 ' || tmx_fail "the cursor did not move on after F6"
    tmx_send Escape
    tmx_wait_for '設定メニュー' || tmx_fail "not back in the settings menu"
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"

    line=$(play_scene_one)
    read -r _ _ slot1 slot3 slot20 <<<"$line"
    [ "$slot1 $slot3 $slot20" = "255 0 128" ] ||
      tmx_fail "after the limit: slots 1, 3, 20 = $slot1 $slot3 $slot20, wanted 255 0 128"

    quit_console
    # The files hold exactly the one-to-one patch with the two changes and
    # open limits but one.
    check_pat "patch[19] = 2; patch[2] = -1"
    python3 - "$home" <<'PY' || tmx_fail "LMT does not hold the expected bytes"
import sys
lmt = open(f"{sys.argv[1]}/DMRDATA.LMT", "rb").read()
want = bytearray([255] * 512)
want[19] = 128
if lmt != bytes(want):
    diffs = [i for i in range(min(len(lmt), 512)) if lmt[i] != want[i]]
    print(f"LMT: {len(lmt)} bytes, differs at {diffs[:8]}")
    sys.exit(1)
PY
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS: settings_e2e $case_name"
