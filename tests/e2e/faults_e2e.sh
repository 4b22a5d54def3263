# End-to-end tests of the console under faults from outside, through tmux:
#   faults_e2e.sh <dimoria> <dimoria-fixture-show> <case>
# Every case runs on a show directory of its own (DIMORIA_HOME).
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
case_name=$3
here=$(cd "$(dirname "$0")" && pwd)

# The full-disk case runs in a mount namespace of its own, where a small
# tmpfs holds the show: the machine's mounts are never touched.
if [ "$case_name" = diskfull ] && [ "${FAULTS_IN_NAMESPACE:-0}" != 1 ]; then
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "SKIP: no mount namespace can be made here (unshare --mount)"
    exit 77
  fi
  FAULTS_IN_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source "$here/case_setup.sh"
# The console keeps its sACN CID as machine state: here, not in $HOME.
export XDG_STATE_HOME="$home/state"

show_sum() { (cd "$home" && md5sum DMRDATA.* | md5sum); }

case "$case_name" in
  lock)
    # A second console on the same show directory says who holds it and
    # exits 1; the first console and its files go on untouched.
    "$fixture" "$home" || tmx_fail "no fixture show"
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    before=$(show_sum)
    first=$(pgrep -x -P "$(tmx display-message -p -t "$TMX_SESSION" '#{pane_pid}')" \
      "$(basename "$dimoria")" | head -n1)
    [ -n "$first" ] || tmx_fail "no first console"
    tmx new-window -d -t "$TMX_SESSION" -n second \
      "env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 $TMX_ENV bash -c '$dimoria; echo rc=\$?; sleep 60'"
    second=""
    for _ in $(seq 200); do
      second=$(tmx capture-pane -p -J -t "$TMX_SESSION:second")
      case "$second" in *rc=*) break ;; esac
      sleep 0.05
    done
    echo "$second" | grep -q "^dimoria: the show directory $home is in use by another console (process $first); only one console may run on a show$" ||
      tmx_fail "no message naming the holder: $second"
    echo "$second" | grep -q '^rc=1$' || tmx_fail "the second console did not exit 1: $second"
    [ "$(show_sum)" = "$before" ] || tmx_fail "the show's files changed"
    tmx_capture | grep -q '編集メニュー' || tmx_fail "the first console's screen changed"
    quit_console
    tmx_wait_for '^rc=0$' || tmx_fail "the first console did not end with 0"
    [ "$(show_sum)" = "$before" ] || tmx_fail "the show's files changed"
    # The lock went with it: a new console starts.
    tmx_type "clear; $dimoria; echo rc=\$?"
    tmx_send Enter
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu after the first console ended"
    quit_console
    tmx_wait_for '^rc=0$' || tmx_fail "the new console did not end with 0"
    ;;
  dumb)
    # A terminal without cursor addressing is refused like a missing one:
    # a clear message, exit 1, nothing drawn and nothing in the show changed.
    "$fixture" "$home" || tmx_fail "no fixture show"
    before=$(show_sum)
    export TMX_START_SHELL=1
    tmx_start "TERM=dumb $dimoria; echo rc=\$?"
    tmx_wait_for '^rc=' || tmx_fail "the console did not end"
    screen=$(tmx capture-pane -p -J -t "$TMX_SESSION")
    echo "$screen" | grep -q '^dimoria: the terminal (TERM=dumb) cannot place the cursor; ' ||
      tmx_fail "no message for the dumb terminal"
    echo "$screen" | grep -q '^rc=1$' || tmx_fail "exit status not 1"
    echo "$screen" | grep -q '編集メニュー' && tmx_fail "the console drew on the dumb terminal"
    [ "$(show_sum)" = "$before" ] || tmx_fail "the show's files changed"
    tmx_check_terminal_sane
    ;;
  tstp)
    # Job-control stops from outside are ignored: the output keeps its
    # 50 Hz through SIGTSTP, SIGTTIN and SIGTTOU during a fade.
    "$fixture" "$home" || tmx_fail "no fixture show"
    printf '[dmx]\noutput = "sacn"\n[sacn]\ndestinations = ["'"$sacn_address"'"]\n' >"$home/dimoria.toml"
    receiver_start
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    pid=$(console_pid)
    [ -n "$pid" ] || tmx_fail "no console process"
    tmx_send F5
    tmx_wait_for '内部クロック実行' || tmx_fail "no run screen"
    tmx_send F5
    # Scene 2 fades channel 11 in over one second from 3.0 s of show time.
    for _ in $(seq 1000); do awk '$3 > 0 { found = 1 } END { exit !found }' "$frames" && break; sleep 0.01; done
    for sig in TSTP TTIN TTOU; do kill -s "$sig" "$pid"; done
    sleep 1.2
    state=$(awk '{ print $3 }' "/proc/$pid/stat")
    kill -s CONT "$pid"
    [ "$state" != T ] || tmx_fail "the console was stopped"
    tmx_wait_for '  10 50 ' || tmx_fail "the fade did not end"
    tmx_send Escape
    tmx_wait_for '終了してもいいですか' || tmx_fail "no question"
    tmx_send y Enter
    tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"
    quit_console
    tmx_wait_for '^rc=0$' || tmx_fail "the console did not end with 0"
    kill "$receiver_pid" 2>/dev/null
    wait "$receiver_pid" 2>/dev/null
    receiver_pid=""
    # The frames of the fade, from its first step to channel 11 at 128.
    awk '
      $3 > 0 && !start { start = $1; last = $1; next }
      start && !done {
        gap = $1 - last; if (gap > worst) worst = gap; last = $1; n++
        if ($3 >= 128) done = 1
      }
      END {
        printf "fade: %d frames, longest gap %.1f ms\n", n, worst * 1000
        if (!done) { print "the fade did not reach 128"; exit 1 }
        if (worst > 0.1) { print "the output stopped"; exit 1 }
      }' "$frames" || tmx_fail "the output stopped during the signals: $(awk '$3 > 0' "$frames" | tail -3)"
    ;;
  diskfull)
    # A full disk: the failed saves say so in a message box, a failed erase
    # shows no success, and every file of the show stays as it was.
    show="$home/show"
    mkdir "$show"
    mount -t tmpfs -o size=2m tmpfs "$show" || { echo "SKIP: no tmpfs"; exit 77; }
    "$fixture" "$show" || tmx_fail "no fixture show"
    avail=$(df --output=avail -B1 "$show" | tail -n1)
    head -c $((avail - 100 * 1024)) /dev/zero >"$show/filler"
    sum() { (cd "$show" && md5sum DMRDATA.* | md5sum); }
    before=$(sum)
    export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=$show"
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    tmx_send F10
    tmx_wait_for 'その他のメニュー' || tmx_fail "no other menu"
    tmx_send F8
    tmx_wait_for 'データの消去・初期化' || tmx_fail "no erase menu"
    tmx_send Enter
    tmx_wait_for '開始しますか' || tmx_fail "no first question"
    tmx_send y Enter
    tmx_wait_for 'ほんとうにいいですか' || tmx_fail "no second question"
    tmx_send y Enter
    tmx_wait_for 'ﾃﾞｲｽｸが一杯です' 20 || tmx_fail "no full-disk message for the erase"
    [ "$(sum)" = "$before" ] || tmx_fail "the files changed"
    leftovers=$(ls -A "$show" | grep -c '^\.DMRDATA' || true)
    [ "$leftovers" = 0 ] || tmx_fail "temporary files left: $(ls -A "$show")"
    tmx_send Enter
    sleep 0.5
    tmx_capture | grep -q '全てのデータが消去・初期化されました' && tmx_fail "the erase claimed success"
    tmx_capture | grep -q 'ﾃﾞｲｽｸが一杯です' && tmx_fail "the message box stayed"
    tmx_send Escape
    tmx_wait_for 'その他のメニュー' || tmx_fail "not back in the other menu"
    tmx_send Escape
    tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"
    # Not a byte free: leaving the weekly-timer editor cannot save TPR.
    cat /dev/zero >"$show/filler2" 2>/dev/null
    tmx_send F4
    tmx_wait_for '週間タイマーの設定' || tmx_fail "no timer editor"
    tmx_send Escape
    tmx_wait_for 'ﾃﾞｲｽｸが一杯です' || tmx_fail "no full-disk message for the timer editor"
    tmx_send Enter
    tmx_wait_for '編集メニュー' || tmx_fail "the timer editor did not go on to the main menu"
    [ "$(sum)" = "$before" ] || tmx_fail "the files changed"
    rm -f "$show/filler" "$show/filler2"
    quit_console
    tmx_wait_for '^rc=0$' || tmx_fail "the console did not end with 0"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS $case_name"
