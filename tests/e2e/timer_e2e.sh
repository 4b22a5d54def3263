# End-to-end tests of the weekly timer in the console, through tmux:
#   timer_e2e.sh <dimoria> <dimoria-fixture-show> <case>
# Every case runs on a fixture show directory of its own (DIMORIA_HOME).
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
case_name=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/case_setup.sh"
export TMX_START_SHELL=1

# The 26 bytes of timer line N in DMRDATA.TPR, as hex separated by blanks.
tpr_line() {
  od -An -v -tx1 -j $(($1 * 26)) -N 26 "$home/DMRDATA.TPR" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

case "$case_name" in
  editor)
    "$fixture" "$home" || tmx_fail "no fixture show"
    free_line="ff ff 00 00 00 00 ff ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    [ "$(tpr_line 0)" = "$free_line" ] || tmx_fail "line 0 not free at first: $(tpr_line 0)"
    tmx_start "$dimoria; echo rc=\$?"
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    tmx_send F4
    tmx_wait_for '週間タイマーの設定' || tmx_fail "F4 did not open the editor"
    tmx_wait_for '  1/  0' || tmx_fail "no line count"
    # Monday and Friday (F1 on their columns), 09:30:15, program 1.
    tmx_send Right F1
    tmx_wait_for '  1/  1' || tmx_fail "F1 did not bring the line into use"
    tmx_wait_for '-- ON -- -- -- -- -- ' || tmx_fail "Monday not set"
    tmx_send Right Right Right Right F1
    tmx_wait_for '-- ON -- -- -- ON -- ' || tmx_fail "Friday not set"
    tmx_send Right Right
    tmx_type 9
    tmx_send Enter
    tmx_wait_for ' 09:00:00 ' || tmx_fail "hours not taken"
    tmx_type 30
    tmx_send Enter
    tmx_wait_for ' 09:30:00 ' || tmx_fail "minutes not taken"
    tmx_type 15
    tmx_send Enter
    tmx_wait_for ' 09:30:15 ' || tmx_fail "seconds not taken"
    tmx_type 1
    tmx_send Enter
    tmx_wait_for '09:30:15 +1 内ｸﾛｯｸ 一回' || tmx_fail "program 1 not taken"
    # The table reaches the file only on leaving.
    [ "$(tpr_line 0)" = "$free_line" ] || tmx_fail "TPR written before Esc"
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "Esc did not return to the main menu"
    # days 0x0022, startTime 342150 tenths, program 0, top 0, end 3 (the
    # program's last line), once, reserved, runState 0, solo off.
    want="22 00 86 38 05 00 00 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    [ "$(tpr_line 0)" = "$want" ] || tmx_fail "TPR line 0: $(tpr_line 0), want $want"
    [ "$(tpr_line 1)" = "$free_line" ] || tmx_fail "TPR line 1 changed: $(tpr_line 1)"
    [ "$(stat -c %s "$home/DMRDATA.TPR")" = $((128 * 26)) ] || tmx_fail "TPR has the wrong size"
    # F4 again shows the line as it was written.
    tmx_send F4
    tmx_wait_for '-- ON -- -- -- ON -- 09:30:15 +1 内ｸﾛｯｸ 一回' || tmx_fail "the line is not shown again"
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "Esc did not return to the main menu"
    quit_console
    ;;
  autostart)
    "$fixture" "$home" autostart || tmx_fail "no fixture show"
    tmx_start "$dimoria; echo rc=\$?"
    tmx_wait_for 'オートスタートします  ＞＞＞＞＞' || tmx_fail "no autostart notice"
    tmx_wait_for '週間タイマーによる実行' || tmx_fail "no weekly-timer run screen"
    tmx_wait_for '実行中' || tmx_fail "the timer is not armed"
    tmx_capture | grep -q 'オートスタートします' && tmx_fail "the notice stayed"
    tmx_capture | grep -q '準備中' && tmx_fail "shown prepared"
    tmx_capture | grep -q '前実行' || tmx_fail "no armed menu bar"
    tmx_capture | grep -q '編集メニュー' && tmx_fail "the main menu came first"
    tmx_send Escape
    tmx_wait_for '終了してもいいですか' || tmx_fail "Esc did not ask while armed"
    tmx_send y Enter
    tmx_wait_for '編集メニュー' || tmx_fail "leaving the timer did not open the main menu"
    quit_console
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS $case_name"
