# End-to-end tests of the keyboard on the real terminal, through tmux:
#   keys_e2e.sh <dimoria> <dimoria-fixture-show> <case>
# Cases:
#   burst     300 Down-Up pairs and then 50 F10-Enter pairs, each sent in
#             one go, on a program of 457 lines in the cue editor: the
#             editor stays, exactly lines 1 to 50 are deleted and
#             DMRDATA.CUE holds the other 407 lines unchanged.
#   toosmall  keys typed while the window is too small never reach the
#             field behind the notice; the output hold (Alt+F10) does.
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
case_name=$3
source "$(dirname "$0")/case_setup.sh"

# The console in a shell (start_console of case_setup.sh), at its main menu.
start_at_menu() {
  start_console
  tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
}

# open_program N: the cue editor on program N.
open_program() {
  tmx_send F3
  tmx_wait_for 'キュー・プログラムの編集' || tmx_fail "no cue editor"
  tmx_send F1
  tmx_type "$1"
  tmx_send Enter
  tmx_wait_for "ﾌﾟﾛｸﾞﾗﾑ No\\.: $1" || tmx_fail "not on program $1"
}

leave_editor() {
  tmx_send Escape
  tmx_wait_for '編集メニュー' || tmx_fail "the editor was not left"
  sleep 0.2
}

case "$case_name" in
  burst)
    "$fixture" "$home" long || tmx_fail "no fixture show"
    cp "$home/DMRDATA.CUE" "$home/before.CUE"
    start_at_menu
    open_program 2
    tmx_wait_for 'ｻｲｽﾞ: 457' || tmx_fail "the program is not 457 lines"
    keys=()
    for _ in $(seq 300); do keys+=(Down Up); done
    tmx_send "${keys[@]}"
    sleep 1
    tmx_wait_for 'ｻｲｽﾞ: 457' 20 || tmx_fail "the arrows changed the program or left the editor"
    keys=()
    for _ in $(seq 50); do keys+=(F10 Enter); done
    tmx_send "${keys[@]}"
    tmx_wait_for 'ｻｲｽﾞ: 407' 30 || tmx_fail "not 407 lines after 50 deletions"
    sleep 1
    tmx_capture | grep -q 'ｻｲｽﾞ: 407' || tmx_fail "the size went on changing"
    tmx_capture | grep -q 'キュー・プログラムの編集' || tmx_fail "not on the editor"
    leave_editor
    quit_console
    python3 - "$home/before.CUE" "$home/DMRDATA.CUE" <<'PY' || tmx_fail "the program is not the expected 407 lines"
import sys
before, after = (open(p, "rb").read() for p in sys.argv[1:3])
size = 9500
b, a = before[size:2 * size], after[size:2 * size]
line = lambda data, i: data[i * 19:(i + 1) * 19]
# Lines 51 to 457 moved up by 50, every byte kept but the state flags
# (bytes 6 and 7), which follow the line above; the rest is empty.
for i in range(407):
    x, y = line(a, i), line(b, i + 50)
    assert x[:6] == y[:6] and x[8:] == y[8:], ("line", i + 1)
assert a[407 * 19:] == bytes(size - 407 * 19), "lines after 407 are not empty"
assert after[:size] == before[:size] and after[2 * size:] == before[2 * size:], "another program changed"
print("program 2: 407 lines, lines 51 to 457 of before")
PY
    ;;
  toosmall)
    "$fixture" "$home" long || tmx_fail "no fixture show"
    cp "$home/DMRDATA.CUE" "$home/before.CUE"
    start_at_menu
    open_program 2
    # The cursor on the start time of line 1 (00:00:00.0), its field open.
    tmx_send Right Right Right
    sleep 0.2
    tmx resize-window -t "$TMX_SESSION" -x 60 -y 20
    tmx_wait_for 'Please enlarge the terminal' || tmx_fail "no notice for the small window"
    tmx_type 42
    tmx_send Enter M-F10
    sleep 0.5
    tmx resize-window -t "$TMX_SESSION" -x 80 -y 25
    tmx_wait_for 'キュー・プログラムの編集' || tmx_fail "the editor did not come back"
    tmx_row 24 | grep -q 'HLD' || tmx_fail "the output hold did not come through"
    leave_editor
    quit_console
    cmp "$home/before.CUE" "$home/DMRDATA.CUE" || tmx_fail "a key typed behind the notice changed the program"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS $case_name"
