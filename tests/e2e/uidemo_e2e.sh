# End-to-end tests of the ncurses terminal through the demo program:
#   uidemo_e2e.sh <uidemo> <case>
set -u
source "$(dirname "$0")/cases.sh"
demo=$1
case_name=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux_harness.sh"
# LeakSanitizer cannot follow a process inside tmux reliably; ncurses keeps
# its screen until exit anyway.
export TMX_ENV="ASAN_OPTIONS=detect_leaks=0"

expect_key() {
  local keyname=$1 word=$2
  tmx_send "$keyname"
  tmx_wait_for "key=$word" || tmx_fail "$keyname did not arrive as $word"
}


case "$case_name" in
  layout)
    tmx_start "$demo"
    tmx_wait_for 'key=0000' || tmx_fail "the demo did not draw"
    # Title bar of the window at (5, 3): two blanks, then the title.
    [ "$(tmx_column 3 'ＵＩデモ　画面')" = 7 ] || tmx_fail "title not at column 7"
    # Menu bar: digits at 2, 32, 62; labels F1 3-8, F2 10-15, F3 17-22, F5 33-38, F10 70-75.
    row=$(tmx_row 24)
    [ "$(tmx_column 24 '1 数値')" = 2 ] || tmx_fail "F1 label not at column 3: $row"
    [ "$(tmx_column 24 ' 一覧')" = 10 ] || tmx_fail "F2 label not at column 10: $row"
    [ "$(tmx_column 24 ' 名前')" = 17 ] || tmx_fail "F3 label not at column 17: $row"
    [ "$(tmx_column 24 '5ﾃｽﾄ')" = 32 ] || tmx_fail "F5 label not at column 33: $row"
    [ "$(tmx_column 24 '9      ')" = 62 ] || tmx_fail "key digit 9 not at column 62: $row"
    [ "$(tmx_column 24 ' 終了')" = 70 ] || tmx_fail "F10 label not at column 70: $row"
    [ "$(tmx_column 24 'OK')" = 77 ] || tmx_fail "status not at column 77: $row"
    # Ruler row and frame pieces.
    tmx_row 23 | grep -q '^████████' || tmx_fail "no ruler row"
    # The pick list with its Japanese items and hotkeys.
    tmx_send F2
    tmx_wait_for '\[1\] シーン' || tmx_fail "no pick list"
    tmx_wait_for '\[3\] キュー' || tmx_fail "the separator took a hotkey"
    tmx_send 3
    tmx_wait_for '選択: 3 ' || tmx_fail "hotkey 3 did not pick item 3 (after the separator)"
    # Japanese typed text arrives as code page 932 and is shown again.
    tmx_send F3
    tmx_wait_for '日本語' || tmx_fail "no input menu bar"
    tmx_type '照明A'
    tmx_send Enter
    tmx_wait_for '名前: 照明A' || tmx_fail "typed text not shown"
    # Help page and back.
    tmx_send Tab
    tmx_wait_for 'トップメニュー' || tmx_fail "no help"
    tmx_send Escape
    tmx_wait_for 'key=0F09' || tmx_fail "help did not close"
    tmx_row 24 | grep -q '数値' || tmx_fail "menu bar not restored after help"
    ;;
  keys)
    tmx_start "$demo --echo"
    tmx_wait_for 'key=0000' || tmx_fail "the demo did not draw"
    n=0
    for word in 3B00 3C00 3D00 3E00 3F00 4000 4100 4200; do
      n=$((n + 1))
      expect_key "F$n" "$word"
    done
    expect_key S-F1 5400
    expect_key S-F10 5D00
    expect_key C-F1 5E00
    expect_key C-F10 6700
    expect_key Up 4800
    expect_key C-e 4800
    expect_key Down 5000
    expect_key Left 4B00
    expect_key C-s 4B00
    expect_key Right 4D00
    expect_key PPage 4900
    expect_key NPage 5100
    expect_key C-c 5100
    expect_key Home 4700
    expect_key End 4F00
    expect_key IC 5200
    expect_key DC 5300
    expect_key BSpace 0E08
    expect_key C-h 0E08
    expect_key C-q 0011
    expect_key C-a 0001
    expect_key z 007A
    # Shift+Tab gives no command key: the next key shows, the history does not.
    tmx_send BTab
    expect_key x 0078
    tmx_capture | grep -q '0F00' && tmx_fail "Shift+Tab gave a key"
    # Esc is told apart from the start of a sequence.
    tmx_send Escape
    status=$(tmx_wait_exit) || tmx_fail "Esc did not end the demo"
    [ "$status" = 0 ] || tmx_fail "exit status $status"
    ;;
  linux_keys)
    # On the Linux text console (TERM=linux) the keys arrive in its own
    # sequences, sent here byte for byte: F1, Shift+F1 and Shift+F10 (F11 and
    # F20 in its terminfo entry), Alt+F10 as Esc before F10, and Ctrl+F1 as
    # the keymap in docs/ makes it.
    tmx_start "env TERM=linux $demo --echo"
    tmx_wait_for 'key=0000' || tmx_fail "the demo did not draw"
    send_bytes() { tmx send-keys -t "$TMX_SESSION" -H "$@"; }
    send_bytes 1b 5b 5b 41
    tmx_wait_for 'key=3B00' || tmx_fail "F1 (Esc [ [ A) did not arrive"
    send_bytes 1b 5b 32 33 7e
    tmx_wait_for 'key=5400' || tmx_fail "Shift+F1 (Esc [ 23 ~) did not arrive"
    send_bytes 1b 5b 33 34 7e
    tmx_wait_for 'key=5D00' || tmx_fail "Shift+F10 (Esc [ 34 ~) did not arrive"
    send_bytes 1b 1b 5b 32 31 7e
    tmx_wait_for 'key=7100' || tmx_fail "Alt+F10 did not arrive"
    send_bytes 1b 5b 31 3b 35 50
    tmx_wait_for 'key=5E00' || tmx_fail "Ctrl+F1 did not arrive"
    ;;
  hold)
    tmx_start "$demo"
    tmx_wait_for 'OK$' || tmx_fail "no status"
    tmx_send M-F10
    tmx_wait_for 'key=7100' || tmx_fail "Alt+F10 did not arrive"
    tmx_wait_for 'HLD$' || tmx_fail "the status did not turn to HLD"
    tmx_send M-F10
    tmx_wait_for 'OK$' || tmx_fail "the status did not turn back"
    # Inside a field Alt+F10 is refused.
    tmx_send F1
    tmx_wait_for 'key=3B00' || tmx_fail "F1 did not arrive"
    tmx_send M-F10
    tmx_type 12
    tmx_send Enter
    tmx_wait_for '数値: 12' || tmx_fail "field entry failed"
    tmx_row 24 | grep -q 'OK$' || tmx_fail "Alt+F10 toggled the hold inside a field"
    ;;
  fatal)
    tmx_start "$demo"
    tmx_wait_for 'key=0000' || tmx_fail "the demo did not draw"
    tmx_send F9
    tmx_wait_for '致命的エラー:デモの致命的エラー' || tmx_fail "no fatal error screen"
    tmx_wait_for '何かキーを押してください' || tmx_fail "no prompt"
    tmx_send q
    status=$(tmx_wait_exit) || tmx_fail "the demo did not end: $(tmx display-message -p -t "$TMX_SESSION" "dead=#{pane_dead} status=#{pane_dead_status} sig=#{pane_dead_signal} pid=#{pane_pid}")"
    [ "$status" = 1 ] || tmx_fail "exit status $status, not 1"
    ;;
  exit_restores)
    TMX_START_SHELL=1 tmx_start "$demo"
    export TMX_START_SHELL=1
    tmx_wait_for 'key=0000' || tmx_fail "the demo did not draw"
    tmx_send F10
    tmx_wait_for 'e2e\$$' || tmx_fail "no prompt after the demo"
    tmx_check_terminal_sane
    ;;
  sigterm_restores)
    export TMX_START_SHELL=1
    tmx_start "$demo"
    tmx_wait_for 'key=0000' || tmx_fail "the demo did not draw"
    pid=$(tmx_program_pid)
    [ -n "$pid" ] || tmx_fail "no demo process"
    kill -TERM "$pid"
    tmx_wait_for 'e2e\$$' || tmx_fail "no prompt after SIGTERM"
    tmx_check_terminal_sane
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS $case_name"
