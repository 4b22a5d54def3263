# End-to-end test of the cue editing tools and the cue test on the real
# terminal, through tmux: five scene lines typed into program 2 of the
# fixture show, their start times captured from the running clock with
# Enter about 1 s apart and read back from DMRDATA.CUE, a block of two
# lines cut and pasted, and the cue test stepping through the scenes with
# F6 while an sACN receiver on a loopback address of the case's own reads
# the wire.
#   cue_tools_e2e.sh <dimoria> <dimoria-fixture-show> <case>
# Case: tools.
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
case_name=$3
source "$(dirname "$0")/case_setup.sh"

now() { date +%s.%N; }

field_entry() {
  tmx_type "$1"
  tmx_send Enter
  sleep 0.15
}

# scene_line NUMBER: on field 0 of the first empty line, a scene line with
# part A = scene NUMBER; the cursor then goes to the next line.
scene_line() {
  tmx_send Right Right Right Right Right
  sleep 0.1
  tmx_send F1
  tmx_wait_for 'シーンのｸﾛｽﾌｪｰﾄﾞ･ﾀｲﾑ' || tmx_fail "no scene line for scene $1"
  tmx_send Right Right
  sleep 0.1
  field_entry "$1"
  tmx_send Down
  sleep 0.15
}

leave_editor() {
  tmx_send Escape
  tmx_wait_for '編集メニュー' || tmx_fail "the editor was not left"
  sleep 0.2
}

case "$case_name" in
  tools)
    "$fixture" "$home" scenes || tmx_fail "no fixture show"
    printf '[dmx]\noutput = "sacn"\n[sacn]\ndestinations = ["%s"]\n' "$sacn_address" >"$home/dimoria.toml"
    receiver_start
    export TMX_START_SHELL=1
    tmx_start "$dimoria; echo rc=\$?"
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    tmx_send F3
    tmx_wait_for 'キュー・プログラムの編集' || tmx_fail "no cue editor"
    tmx_send F1
    field_entry 2
    tmx_wait_for 'ﾌﾟﾛｸﾞﾗﾑ No\.: 2' || tmx_fail "not on program 2"
    # Scenes 1, 3, 4, 5, 6: channel 1 at 255, 30, 40, 50, 60.
    for n in 1 3 4 5 6; do scene_line "$n"; done
    tmx_wait_for 'ｻｲｽﾞ:   5' || tmx_fail "the program is not 5 lines"

    # Time capture from line 1: F5 starts the clock, each Enter takes the
    # time of its line and moves on.
    tmx_send Home
    sleep 0.1
    tmx_send Right
    sleep 0.1
    tmx_send F5
    tmx_wait_for '開始時間を設定して下さい' || tmx_fail "no time capture"
    tmx_send F5
    t0=$(now)
    tmx_wait_for '内部クロックの取り込中' || tmx_fail "the clock did not start"
    presses=()
    for i in 1 2 3 4 5; do
      sleep 1
      tmx_send Enter
      presses+=("$(now)")
    done
    sleep 0.3
    tmx_send Escape
    sleep 0.3
    leave_editor
    python3 - "$home/DMRDATA.CUE" "$t0" "${presses[@]}" <<'PY' || tmx_fail "the captured times are not those of the key presses"
import struct, sys
data = open(sys.argv[1], "rb").read()
t0 = float(sys.argv[2])
presses = [float(t) for t in sys.argv[3:]]
program = data[9500:2 * 9500]
for i, pressed in enumerate(presses):
    typ, start = struct.unpack("<hi", program[i * 19:i * 19 + 6])
    assert typ == 2, (i, typ)
    expected = pressed - t0
    # The clock shows whole tenths: the time taken lies within one tenth
    # below the press, give or take one tick of 20 ms and the terminal's
    # delivery of the two keys.
    got = start / 10
    print(f"line {i + 1}: pressed at {expected:.3f} s, captured {got:.1f} s")
    assert expected - 0.1 - 0.02 - 0.06 <= got <= expected + 0.02 + 0.06, (i, got, expected)
PY
    cp "$home/DMRDATA.CUE" "$home/before.CUE"

    # Lines 2 and 3 cut and pasted before the first empty line.
    tmx_send F3
    tmx_wait_for 'ﾌﾟﾛｸﾞﾗﾑ No\.: 2' || tmx_fail "not back on program 2"
    tmx_send Home
    sleep 0.1
    tmx_send Down
    sleep 0.1
    tmx_send F5
    sleep 0.1
    tmx_send Down
    sleep 0.1
    tmx_send F7
    tmx_wait_for '指定範囲切取り \?' || tmx_fail "no cut question"
    tmx_send Enter
    tmx_wait_for 'ｻｲｽﾞ:   3' || tmx_fail "the block was not cut"
    tmx_send Down Down
    sleep 0.2
    tmx_send F8
    tmx_wait_for 'ｻｲｽﾞ:   5' || tmx_fail "the block was not pasted"
    leave_editor
    python3 - "$home/before.CUE" "$home/DMRDATA.CUE" <<'PY' || tmx_fail "the block did not move as cut and pasted"
import sys
before, after = (open(p, "rb").read() for p in sys.argv[1:3])
b, a = before[9500:19000], after[9500:19000]
line = lambda data, i, n=1: data[i * 19:(i + n) * 19]
assert line(a, 0) == line(b, 0)
assert line(a, 1, 2) == line(b, 3, 2), "lines 4 and 5 did not move up"
assert line(a, 3, 2) == line(b, 1, 2), "the 38 bytes of the block are not at lines 4 and 5"
assert a[5 * 19:] == b[5 * 19:], "the rest of program 2 changed"
assert after[:9500] == before[:9500] and after[19000:] == before[19000:], "another program changed"
print("the 38 bytes of the block moved from lines 2-3 to lines 4-5")
PY

    # The cue test from line 1: F6 fires each scene in turn.
    tmx_send F3
    tmx_wait_for 'ﾌﾟﾛｸﾞﾗﾑ No\.: 2' || tmx_fail "not back on program 2 for the test"
    tmx_send Home
    sleep 0.2
    mark=$(wc -l <"$frames")
    tmx_send Right Right Right Right Right
    sleep 0.1
    tmx_send F5
    tmx_wait_for 'キューのテスト実行' || tmx_fail "no cue test"
    sleep 0.5
    for _ in 1 2 3 4; do
      tmx_send F6
      sleep 0.5
    done
    tmx_send Escape
    tmx_wait_for 'キュー・プログラムの編集' || tmx_fail "the cue test was not left"
    leave_editor
    quit_console
    receiver_stop
    tail -n +"$((mark + 1))" "$frames" | python3 -c '
import sys
levels = [int(l.split()[1]) for l in sys.stdin if l.strip()]
steps = []
for v in levels:
    if v != 0 and (not steps or steps[-1] != v):
        steps.append(v)
print("channel 1 during the cue test:", steps)
assert steps == [255, 50, 60, 30, 40], steps
' || tmx_fail "the cue test did not put each scene on the wire in turn"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
