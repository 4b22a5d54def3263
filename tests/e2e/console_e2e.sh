# End-to-end tests of the console on the real terminal, through tmux:
#   console_e2e.sh <dimoria> <dimoria-fixture-show> <case>
# Every case runs on a show directory of its own (DIMORIA_HOME).
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
case_name=$3
source "$(dirname "$0")/case_setup.sh"

expect_finished_once() {
  tmx_wait_for '^rc=' || tmx_fail "the console did not end"
  local n
  n=$(tmx_capture | grep -c '^終了しました$')
  [ "$n" = 1 ] || tmx_fail "終了しました shown $n times"
}

case "$case_name" in
  fresh)
    start_console
    tmx_wait_for 'データファイルが読み込めません！' || tmx_fail "no question for the missing files"
    tmx_wait_for '初期化していいですか' || tmx_fail "no initialise question"
    tmx_send y Enter
    tmx_wait_for 'ほんとうにいいですか' || tmx_fail "no second question"
    tmx_send y Enter
    tmx_wait_for '全てのデータが初期化されました' || tmx_fail "no notice"
    tmx_send Enter
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    for ext in ENV SCN CHS CUE CUX TPR DIN ATR PAT LMT; do
      [ -f "$home/DMRDATA.$ext" ] || tmx_fail "DMRDATA.$ext not created"
    done
    [ "$(stat -c %s "$home/DMRDATA.CUE")" = 152000 ] || tmx_fail "CUE has the wrong size"
    tmx_capture | grep -q 'Version 1.15' || tmx_fail "no product notice with the version"
    # The menu bar: key digits at 2, 32, 62, labels in their six-column slots.
    [ "$(tmx_column 24 '1 ｼｰﾝ')" = 2 ] || tmx_fail "F1 label: $(tmx_row 24)"
    [ "$(tmx_column 24 ' ﾁｪｲｽ')" = 10 ] || tmx_fail "F2 label: $(tmx_row 24)"
    [ "$(tmx_column 24 ' ｷｭｰ')" = 17 ] || tmx_fail "F3 label: $(tmx_row 24)"
    [ "$(tmx_column 24 '週ﾀｲﾏｰ')" = 24 ] || tmx_fail "F4 label: $(tmx_row 24)"
    [ "$(tmx_column 24 '5内ｸﾛｯｸ')" = 32 ] || tmx_fail "F5 label: $(tmx_row 24)"
    [ "$(tmx_column 24 '週ﾀｲﾏｰ  9')" = 54 ] || tmx_fail "F8 label: $(tmx_row 24)"
    [ "$(tmx_column 24 '9 設定')" = 62 ] || tmx_fail "F9 label: $(tmx_row 24)"
    [ "$(tmx_column 24 'その他')" = 70 ] || tmx_fail "F10 label: $(tmx_row 24)"
    [ "$(tmx_column 23 ' 編集メニュー')" = 3 ] || tmx_fail "edit menu label: $(tmx_row 23)"
    [ "$(tmx_column 23 ' 実行メニュー')" = 33 ] || tmx_fail "run menu label: $(tmx_row 23)"
    quit_console
    expect_finished_once
    tmx_capture | grep -q '^rc=0$' || tmx_fail "exit status not 0"
    tmx_check_terminal_sane
    ;;
  switches)
    missing="$home/never"
    export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=$missing XDG_STATE_HOME=$home/state"
    start_console -Z -Q
    tmx_wait_for '不正なパラメータです' || tmx_fail "no refusal"
    # Each refusal clears the screen first: the typed command line goes, and
    # the second refusal stands alone.
    tmx_capture | grep -q 'e2e\$ .*-Z -Q' && tmx_fail "the first refusal did not clear the screen"
    tmx_send x
    sleep 0.3
    tmx_send x
    tmx_wait_for '^rc=1$' || tmx_fail "exit status not 1"
    n=$(tmx_capture | grep -c '不正なパラメータです')
    [ "$n" = 1 ] || tmx_fail "the refusals stacked: shown $n times"
    [ ! -e "$missing" ] || tmx_fail "the show directory was touched"
    # Lower-case switches are the same switches: the title shows the K marker.
    tmx_type "clear; $dimoria -k -x; echo rc=\$?"
    tmx_send Enter
    tmx_wait_for '初期化していいですか' || tmx_fail "-k -x refused"
    tmx_send y Enter
    tmx_wait_for 'ほんとうにいいですか' || tmx_fail "no second question"
    tmx_send y Enter
    tmx_wait_for '初期化されました' || tmx_fail "no notice"
    tmx_send Enter
    tmx_wait_for 'Ｋo' || tmx_fail "no K marker"
    tmx_send F10
    tmx_wait_for 'ﾚﾎﾟｰﾄ' || tmx_fail "the other menu does not speak of reports with -x"
    tmx_send F10
    tmx_wait_for '終了しますか' || tmx_fail "no quit question"
    tmx_send y Enter
    tmx_wait_for '^rc=0$' || tmx_fail "exit status not 0"
    ;;
  run)
    "$fixture" "$home" || tmx_fail "no fixture show"
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    tmx_send F5
    tmx_wait_for '内部クロック実行' || tmx_fail "no run screen"
    tmx_wait_for ' 1: S RD ____' || tmx_fail "player 1 not ready"
    # Start program 1 and hold the output at once: scene 1 (1.0 s) fires
    # but the levels stay dark while the show clock runs on.
    tmx_send F5 M-F10
    tmx_wait_for 'HLD$' || tmx_fail "no HLD"
    tmx_wait_for 'CLK:00:00:0[0-9]:[0-9] Hold ' || tmx_fail "no Hold state"
    tmx_wait_for ' 1: S RN   2\. ' || tmx_fail "the player table does not show cue 2"
    tmx_wait_for 'CLK:00:00:0[2-9]' || tmx_fail "the clock stopped in the hold"
    tmx_capture | grep -q '   0 \.\. \.\. ' || tmx_fail "channel 1 moved in the hold"
    tmx_send M-F10
    tmx_wait_for 'OK *$' || tmx_fail "the hold did not end"
    tmx_wait_for ' Run  ' || tmx_fail "no Run state after the hold"
    # Scene 1 on stage; scene 2 fades channel 11 in at 3.0 s.
    tmx_wait_for '   0 FF FF FF FF FF FF FF FF FF FF' || tmx_fail "no levels of scene 1"
    tmx_wait_for '  10 50 ' || tmx_fail "channel 11 did not fade in"
    tmx_wait_for ' 1: S RN   3\. ' || tmx_fail "the player table does not show cue 3"
    tmx_send F4
    tmx_wait_for 'DMX512出力表示' || tmx_fail "no DMX view"
    tmx_send F4
    tmx_wait_for 'ｺﾝﾄﾛｰﾙ出力表示' || tmx_fail "no control view"
    tmx_send Escape
    tmx_wait_for '終了してもいいですか \? ' || tmx_fail "Esc did not ask while the player runs"
    tmx_send Enter
    wait_gone '終了してもいいですか' || tmx_fail "No did not stay on the screen"
    tmx_capture | grep -q ' 1: S RN' || tmx_fail "No stopped the run"
    tmx_send Escape
    tmx_wait_for '終了してもいいですか \? ' || tmx_fail "Esc did not ask again"
    tmx_send y Enter
    tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"
    quit_console
    expect_finished_once
    tmx_capture | grep -q '^rc=0$' || tmx_fail "exit status not 0"
    ;;
  sacn)
    "$fixture" "$home" || tmx_fail "no fixture show"
    printf '[dmx]\noutput = "sacn"\n[sacn]\ndestinations = ["'"$sacn_address"'"]\n' >"$home/dimoria.toml"
    receiver_start
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    tmx_send F5
    tmx_wait_for '内部クロック実行' || tmx_fail "no run screen"
    tmx_send F5
    tmx_wait_for '  10 50 ' 12 || tmx_fail "scene 2 did not fade in"
    tmx_send Escape
    tmx_wait_for '終了してもいいですか' || tmx_fail "no question"
    tmx_send y Enter
    tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"
    quit_console
    expect_finished_once
    sleep 0.3
    kill "$receiver_pid" 2>/dev/null
    wait "$receiver_pid" 2>/dev/null
    receiver_pid=""
    # Frames: time, channel 1, channel 11, options. Scene 1 cuts channel 1
    # in at 1.0 s of show time, scene 2 starts channel 11 at 3.0 s: 2.0 s
    # apart, within one tick plus one pass of the run loop each.
    awk '
      $2 == 255 && !t1 { t1 = $1 }
      $3 > 0 && !t2 { t2 = $1 }
      $4 == 1 { terminated++ }
      END {
        if (!t1 || !t2) { print "no cue frames"; exit 1 }
        d = t2 - t1
        printf "cue interval %.4f s, %d stream-terminated packets\n", d, terminated
        if (d < 1.975 || d > 2.025) { print "cue interval off"; exit 1 }
        if (terminated < 1) { print "no stream-terminated packet"; exit 1 }
      }' "$frames" || tmx_fail "the frames do not follow the cues: $(head -3 "$frames")"
    ;;
  utility)
    "$fixture" "$home" || tmx_fail "no fixture show"
    printf '[utility]\ncommand = "sh -c \\"echo UTILITY-RAN-$((6*7))\\""\n' >"$home/dimoria.toml"
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    tmx_type QLTV
    tmx_send Enter
    tmx_type qltv
    tmx_send Enter
    tmx_wait_for '^UTILITY-RAN-42' || tmx_fail "the utility did not run"
    tmx_capture | grep -q '編集メニュー' && tmx_fail "the terminal was not cleared for the utility"
    [ "$(tmx_capture | grep -c 'UTILITY-RAN')" = 1 ] || tmx_fail "the utility ran more than once"
    tmx_send x
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu after the key"
    quit_console
    expect_finished_once
    ;;
  nodir)
    # A show directory that cannot be made: the fatal message at its step.
    export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=/proc/dimoria-cannot-be-here XDG_STATE_HOME=$home/state"
    start_console
    tmx_wait_for '致命的エラー:実行デｲレクトリが見つかりません' || tmx_fail "no fatal message"
    tmx_send x
    expect_finished_once
    tmx_capture | grep -q '^rc=1$' || tmx_fail "exit status not 1"
    tmx_check_terminal_sane
    ;;
  contacts)
    # A contact port that is taken: the console says so on standard error
    # and stops before the terminal is touched, nothing in the show changes.
    "$fixture" "$home" || tmx_fail "no fixture show"
    python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("0.0.0.0", 0))
print(s.getsockname()[1], flush=True)
time.sleep(30)' > "$home/port" &
    holder=$!
    for _ in $(seq 100); do [ -s "$home/port" ] && break; sleep 0.05; done
    port=$(cat "$home/port")
    [ -n "$port" ] || tmx_fail "no port to hold"
    printf '[contacts]\nsource = "osc"\nosc_port = %s\n' "$port" > "$home/dimoria.toml"
    before=$(cd "$home" && md5sum DMRDATA.* | md5sum)
    rc=0
    DIMORIA_HOME="$home" XDG_STATE_HOME="$home/state" ASAN_OPTIONS=detect_leaks=0 "$dimoria" </dev/null >"$home/out" 2>"$home/err" || rc=$?
    kill "$holder" 2>/dev/null
    [ "$rc" = 1 ] || tmx_fail "exit status $rc, not 1"
    grep -q '^dimoria: contacts: ' "$home/err" || tmx_fail "no contacts error: $(cat "$home/err")"
    [ ! -s "$home/out" ] || tmx_fail "the terminal was written to: $(cat -v "$home/out" | head -3)"
    [ "$(cd "$home" && md5sum DMRDATA.* | md5sum)" = "$before" ] || tmx_fail "the show changed"
    ;;
  dmxport)
    # The sACN input port held by another program (with SO_REUSEADDR, as
    # receivers often bind): the console names the port and stops before
    # the terminal is touched.
    "$fixture" "$home" || tmx_fail "no fixture show"
    python3 -c 'import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 5568))
print("held", flush=True)
time.sleep(30)' > "$home/held" &
    holder=$!
    for _ in $(seq 100); do [ -s "$home/held" ] && break; sleep 0.05; done
    [ -s "$home/held" ] || tmx_fail "the port could not be held"
    printf '[dmx]\ninput = "sacn"\n[sacn]\ninterface = "127.0.0.1"\ndestinations = ["127.0.0.1"]\n' > "$home/dimoria.toml"
    before=$(cd "$home" && md5sum DMRDATA.* | md5sum)
    rc=0
    DIMORIA_HOME="$home" XDG_STATE_HOME="$home/state" ASAN_OPTIONS=detect_leaks=0 "$dimoria" </dev/null >"$home/out" 2>"$home/err" || rc=$?
    kill "$holder" 2>/dev/null
    [ "$rc" = 1 ] || tmx_fail "exit status $rc, not 1"
    grep -qx 'dimoria: dmx: sACN input: cannot listen on UDP 127.0.0.1:5568: Address already in use (another program holds the port)' "$home/err" ||
      tmx_fail "no port error: $(cat "$home/err")"
    [ ! -s "$home/out" ] || tmx_fail "the terminal was written to: $(cat -v "$home/out" | head -3)"
    [ "$(cd "$home" && md5sum DMRDATA.* | md5sum)" = "$before" ] || tmx_fail "the show changed"
    ;;
  sigterm)
    "$fixture" "$home" || tmx_fail "no fixture show"
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    pid=$(console_pid)
    [ -n "$pid" ] || tmx_fail "no console process"
    kill -TERM "$pid"
    expect_finished_once
    tmx_capture | grep -q '^rc=143$' || tmx_fail "exit status not 143"
    tmx_check_terminal_sane
    # SIGHUP likewise.
    tmx_type "clear; $dimoria; echo rc=\$?"
    tmx_send Enter
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    pid=$(console_pid)
    kill -HUP "$pid"
    expect_finished_once
    tmx_capture | grep -q '^rc=129$' || tmx_fail "exit status not 129"
    tmx_check_terminal_sane
    ;;
  typeahead)
    # Keys typed while the console is busy (here: the two seconds of the
    # autostart notice, during which it reads no keys) are discarded when it
    # ends; they never reach the shell behind it.
    "$fixture" "$home" autostart || tmx_fail "no fixture show"
    start_console
    tmx_wait_for 'オートスタートします' || tmx_fail "no autostart notice"
    pid=$(console_pid)
    [ -n "$pid" ] || tmx_fail "no console process"
    tmx_type 'echo LEAKED-$((40+2))'
    tmx_send Enter
    sleep 0.2
    kill -TERM "$pid"
    expect_finished_once
    sleep 0.5
    tmx_capture | grep -q '^LEAKED-42' && tmx_fail "the typed keys ran in the shell"
    tmx_check_terminal_sane
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS $case_name"
