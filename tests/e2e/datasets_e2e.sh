# End-to-end tests of the disk menu on the real terminal, through tmux:
#   datasets_e2e.sh <dimoria> <dimoria-fixture-show> <case>
# Every case runs on a show directory of its own (DIMORIA_HOME) with a
# floppy directory inside it. The cases on a small or read-only file system
# run in a private mount namespace of their own with a tmpfs as the floppy;
# where no namespace can be had they are skipped (exit 77).
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
case_name=$3
here=$(cd "$(dirname "$0")" && pwd)

case "$case_name" in
  fullfs | readonly)
    if [ -z "${DATASETS_E2E_NAMESPACE:-}" ]; then
      if ! unshare -m --propagation private true 2>/dev/null; then
        echo "SKIP: no private mount namespace here"
        exit 77
      fi
      DATASETS_E2E_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
    fi
    ;;
esac

source "$here/case_setup.sh"
floppy="$home/floppy"
case_cleanup() {
  if mountpoint -q "$floppy" 2>/dev/null; then umount "$floppy" 2>/dev/null || true; fi
}
exts="ENV SCN CHS CUE TPR DIN PAT ATR CUX LMT"

now() { python3 -c 'import time; print(f"{time.monotonic():.6f}")'; }

start_at_main_menu() {
  start_console
  tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
}

open_disk_menu() {
  tmx_send F10
  tmx_wait_for 'その他のメニュー' || tmx_fail "no other menu"
  tmx_send F1
  tmx_wait_for 'ディスク操作' || tmx_fail "no disk menu"
  tmx_wait_for 'データの保存' || tmx_fail "no save item"
}

quit_from_disk_menu() {
  tmx_send Escape
  tmx_wait_for 'その他のメニュー' || tmx_fail "not back in the other menu"
  tmx_send F10
  tmx_wait_for '終了しますか' || tmx_fail "no quit question"
  tmx_send y Enter
  tmx_wait_for '^rc=0' || tmx_fail "the console did not end with 0"
}

# save_to_floppy: item 1, the floppy entry, the name kept, confirmed.
save_to_floppy() {
  tmx_send 1
  tmx_wait_for 'データの保存.*' || tmx_fail "no chooser"
  tmx_wait_for '空き [0-9]+ KB' || tmx_fail "no free space shown"
  tmx_send Enter
  tmx_wait_for 'よろしいですか' || tmx_fail "the floppy was not taken"
  tmx_send y Enter
  tmx_wait_for 'データ名=' || tmx_fail "no name entry"
  tmx_send Enter
  tmx_wait_for 'OK\?' || tmx_fail "no name question"
  tmx_send y Enter
}

# same_files DIR1 DIR2: the ten files are byte-identical.
same_files() {
  for e in $exts; do
    cmp -s "$1/DMRDATA.$e" "$2/DMRDATA.$e" || return 1
  done
}

# whole_or_old DIR OLD NEW: every file in DIR is the OLD or the NEW one,
# and no temporary file is left.
whole_or_old() {
  for e in $exts; do
    local f="$1/DMRDATA.$e"
    [ -e "$f" ] || continue
    cmp -s "$f" "$2/DMRDATA.$e" || cmp -s "$f" "$3/DMRDATA.$e" ||
      tmx_fail "DMRDATA.$e is neither the old nor the new file ($(stat -c %s "$f") bytes)"
  done
  local left
  left=$(find "$1" -name '.*tmp*' | head -n1)
  [ -z "$left" ] || tmx_fail "temporary file left: $left"
}

case "$case_name" in
  saveload)
    "$fixture" "$home" || tmx_fail "no fixture show"
    mkdir -p "$floppy"
    printf '[floppy]\ndir = "%s"\n' "$floppy" >"$home/dimoria.toml"
    start_at_main_menu
    open_disk_menu
    save_to_floppy
    tmx_wait_for '終了しました' || tmx_fail "the save did not finish"
    tmx_wait_for '選択データの読み込み' || tmx_fail "not back in the disk menu"
    same_files "$home" "$floppy" || tmx_fail "the floppy does not hold the working files"
    # Loaded back: the same files, the previous ones kept as side copies.
    tmx_send 2
    tmx_wait_for 'データの読み込み' || tmx_fail "no chooser"
    tmx_wait_for '\[no name' || tmx_fail "the floppy's data set is not listed"
    tmx_send Enter
    tmx_wait_for 'よろしいですか' || tmx_fail "the floppy was not taken"
    tmx_send y Enter
    tmx_wait_for '終了しました' || tmx_fail "the load did not finish"
    same_files "$home" "$floppy" || tmx_fail "the working files differ after the load"
    for e in $exts; do
      [ -f "$home/\$DMRDATA.$e" ] || tmx_fail "no side copy of $e"
    done
    quit_from_disk_menu
    ;;
  notready)
    "$fixture" "$home" || tmx_fail "no fixture show"
    start_at_main_menu
    open_disk_menu
    tmx_send 2
    tmx_wait_for 'ﾌﾛｯﾋﾟｰﾃﾞｨｽｸ 準備ができてません' || tmx_fail "the floppy is not shown as not ready"
    tmx_send Enter
    tmx_wait_for 'ｴﾗｰ:準備ができてません' || tmx_fail "Enter did not show the not-ready text"
    tmx_send Escape
    quit_from_disk_menu
    ;;
  format_ok | format_fail | format_missing)
    "$fixture" "$home" || tmx_fail "no fixture show"
    case "$case_name" in
      format_ok) command="sh -c \\\"echo formatted >$home/formatted; exit 0\\\"" ;;
      format_fail) command="sh -c \\\"echo tried >$home/formatted; exit 1\\\"" ;;
      format_missing) command="$home/no-such-formatter a:" ;;
    esac
    printf '[floppy]\nformat = "%s"\n' "$command" >"$home/dimoria.toml"
    start_at_main_menu
    open_disk_menu
    tmx_send 4
    tmx_wait_for '開始しますか' || tmx_fail "no format question"
    tmx_send y Enter
    if [ "$case_name" = format_ok ]; then
      tmx_wait_for 'フロッピーディスクのフォーマット' || tmx_fail "not back in the disk menu"
      sleep 0.5
      tmx_capture | grep -q 'ERROR!' && tmx_fail "an error box after exit 0"
      [ -f "$home/formatted" ] || tmx_fail "the format command did not run"
    else
      tmx_wait_for 'ERROR!' || tmx_fail "no ERROR! box"
      tmx_wait_for 'フォーマットに失敗しました' || tmx_fail "no failure text"
      if [ "$case_name" = format_fail ]; then
        [ -f "$home/formatted" ] || tmx_fail "the format command did not run"
      fi
      tmx_send Enter
      wait_gone() {
        local deadline=$((SECONDS + TMX_TIMEOUT))
        while [ "$SECONDS" -le "$deadline" ]; do
          tmx_capture | grep -q 'ERROR!' || return 0
          sleep 0.05
        done
        return 1
      }
      wait_gone || tmx_fail "the box stayed"
      tmx_wait_for 'フロッピーディスクのフォーマット' || tmx_fail "not back in the disk menu"
    fi
    quit_from_disk_menu
    ;;
  fullfs | readonly)
    "$fixture" "$home" || tmx_fail "no fixture show"
    old="$home/old"
    mkdir -p "$floppy" "$old"
    "$fixture" "$old" autostart || tmx_fail "no old show"
    # Room for the old data set but not for a second copy of its scenes.
    mount -t tmpfs -o size=1200k tmpfs "$floppy" || { echo "SKIP: no tmpfs mount here"; exit 77; }
    for e in $exts; do cp "$old/DMRDATA.$e" "$floppy/"; done
    if [ "$case_name" = readonly ]; then
      mount -o remount,ro "$floppy" || tmx_fail "cannot make the tmpfs read-only"
      text='ｴﾗｰ:書き込み禁止'
    else
      text='ｴﾗｰ:ﾃﾞｲｽｸが一杯です'
    fi
    printf '[floppy]\ndir = "%s"\n' "$floppy" >"$home/dimoria.toml"
    start_at_main_menu
    open_disk_menu
    save_to_floppy
    tmx_wait_for "$text" || tmx_fail "no $text"
    tmx_capture | grep -q '終了しました' && tmx_fail "the save reported success"
    whole_or_old "$floppy" "$old" "$home"
    if [ "$case_name" = readonly ]; then
      same_files "$floppy" "$old" || tmx_fail "a read-only data set changed"
    else
      cmp -s "$floppy/DMRDATA.SCN" "$old/DMRDATA.SCN" || tmx_fail "the old scenes are not whole"
    fi
    quit_from_disk_menu
    ;;
  keepalive)
    "$fixture" "$home" slowfade || tmx_fail "no fixture show"
    printf '[dmx]\noutput = "sacn"\n[sacn]\ndestinations = ["%s"]\n' "$sacn_address" >"$home/dimoria.toml"
    receiver_start
    start_at_main_menu
    # Program 1: scene 2 fades channel 11 in over 30 s from 3.0 s on.
    tmx_send F5
    tmx_wait_for '内部クロック実行' || tmx_fail "no run screen"
    tmx_send F5
    deadline=$((SECONDS + 15))
    until awk '$3 >= 10 { found = 1 } END { exit !found }' "$frames"; do
      [ "$SECONDS" -le "$deadline" ] || tmx_fail "channel 11 does not fade in"
      sleep 0.1
    done
    # Leaving the run screen stops the clock; the fade goes on.
    tmx_send Escape
    tmx_wait_for '終了してもいいですか' || tmx_fail "no question"
    tmx_send y Enter
    tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"
    open_disk_menu
    opened=$(now)
    sleep 4
    closed=$(now)
    tmx_send Escape
    tmx_wait_for 'その他のメニュー' || tmx_fail "not back in the other menu"
    sleep 2.5
    after=$(now)
    tmx_send F10
    tmx_wait_for '終了しますか' || tmx_fail "no quit question"
    tmx_send y Enter
    tmx_wait_for '^rc=0' || tmx_fail "the console did not end with 0"
    sleep 0.3
    kill "$receiver_pid" 2>/dev/null
    wait "$receiver_pid" 2>/dev/null
    receiver_pid=""
    # While the menu is open: channel 11 keeps one level, and no gap between
    # frames reaches a second. After it: the fade goes on from that level,
    # without catching up the paused time.
    awk -v o="$opened" -v c="$closed" -v a="$after" '
      $1 < o { last = $1; before = $3; next }
      $1 <= c {
        if (last && $1 - last > gap) gap = $1 - last
        last = $1
        n++
        if (n == 1) v = $3
        if ($3 != v) changed = 1
        next
      }
      $1 > c + 0.3 && !first { first = $3 }
      $1 <= a { end = $3 }
      END {
        printf "menu open %.2f s: %d frames, channel 11 at %d (before %d), longest gap %.3f s; after: %d then %d\n", c - o, n, v, before, gap, first, end
        if (n < 4) { print "too few frames while the menu was open"; exit 1 }
        if (changed) { print "the level changed while the tick was paused"; exit 1 }
        if (gap >= 1.0) { print "a gap of a second or more"; exit 1 }
        if (v < before) { print "the level fell when the menu opened"; exit 1 }
        if (first < v || first > v + 3) { print "the fade did not go on from where it stopped"; exit 1 }
        if (end <= v || end > v + 20) { print "the fade did not continue at its own pace"; exit 1 }
      }' "$frames" || tmx_fail "the frames while the menu was open: $(grep -c . "$frames") in all"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS: $case_name"
