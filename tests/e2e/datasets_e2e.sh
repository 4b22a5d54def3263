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
  fullfs | readonly | loadfull)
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
stray_pid=""
case_cleanup() {
  if [ -n "$stray_pid" ]; then kill "$stray_pid" 2>/dev/null || true; fi
  # The console first: it may still hold files on the mounts. Lazily: the
  # console the server's end hung up may not have ended yet.
  tmx_cleanup
  for m in "$floppy" "$home/show"; do
    if mountpoint -q "$m" 2>/dev/null; then umount -l "$m" 2>/dev/null || true; fi
  done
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

# sums DIR: one checksum line for the ten files and the side copies of DIR.
sums() { (cd "$1" && md5sum DMRDATA.* '$DMRDATA.'* 2>/dev/null); }

# load_place N: item 2 of the disk menu, the Nth place of the list, yes.
load_place() {
  tmx_send 2
  tmx_wait_for 'データの読み込み' || tmx_fail "no chooser"
  tmx_wait_for '空き [0-9]+ KB' || tmx_fail "the places were not read"
  for _ in $(seq "$1"); do tmx_send Down; done
  tmx_send Enter
  tmx_wait_for 'よろしいですか' || tmx_fail "place $1 was not taken"
  tmx_send y Enter
}

# still_answering: the disk menu takes keys: the chooser opens and closes.
still_answering() {
  tmx_wait_for 'データの保存' || tmx_fail "not back in the disk menu"
  sleep 1.6  # the error line's own pause
  tmx_send 2
  tmx_wait_for '空き [0-9]+ KB' || tmx_fail "the console does not answer keys"
  tmx_send Escape
  tmx_wait_for '選択データの読み込み' || tmx_fail "the chooser did not close"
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
    touch -d '2001-02-03 04:05:06' "$floppy"/DMRDATA.*
    # Loaded back: the same files, the previous ones kept as side copies.
    tmx_send 2
    tmx_wait_for 'データの読み込み' || tmx_fail "no chooser"
    tmx_wait_for '\[no name' || tmx_fail "the floppy's data set is not listed"
    tmx_send Enter
    tmx_wait_for 'よろしいですか' || tmx_fail "the floppy was not taken"
    tmx_send y Enter
    tmx_wait_for '終了しました' || tmx_fail "the load did not finish"
    same_files "$home" "$floppy" || tmx_fail "the working files differ after the load"
    # Every loaded file has its source's modification time, not the load's.
    for e in $exts; do
      [ "$(stat -c %Y "$home/DMRDATA.$e")" = "$(stat -c %Y "$floppy/DMRDATA.$e")" ] ||
        tmx_fail "DMRDATA.$e: $(stat -c %y "$home/DMRDATA.$e") after the load, $(stat -c %y "$floppy/DMRDATA.$e") in the data set"
    done
    echo "modification times after the load: $(cd "$home" && stat -c '%n %y' DMRDATA.ENV DMRDATA.SCN | tr '\n' ' ')"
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
  badplaces)
    # Hand-made places: all ten files empty, a truncated SCN, an oversized
    # CHS, PAT a link out of the place to a 720-byte file, CUE a FIFO; and
    # a plain file with the name the next place would get.
    "$fixture" "$home" || tmx_fail "no fixture show"
    good="$home/good"
    mkdir -p "$good"
    "$fixture" "$good" autostart || tmx_fail "no second show"
    for n in 1 2 3 4 5; do
      mkdir "$home/DATA_00$n"
      for e in $exts; do cp "$good/DMRDATA.$e" "$home/DATA_00$n/"; done
    done
    for e in $exts; do : >"$home/DATA_001/DMRDATA.$e"; done
    truncate -s 1000 "$home/DATA_002/DMRDATA.SCN"
    truncate -s 24401 "$home/DATA_003/DMRDATA.CHS"
    head -c 720 /dev/zero >"$home/outside.bin"
    rm "$home/DATA_004/DMRDATA.PAT"
    ln -s "$home/outside.bin" "$home/DATA_004/DMRDATA.PAT"
    rm "$home/DATA_005/DMRDATA.CUE"
    mkfifo "$home/DATA_005/DMRDATA.CUE"
    echo "not a place" >"$home/DATA_006"
    start_at_main_menu
    before=$(sums "$home")
    open_disk_menu
    expect_refused() {
      load_place "$1"
      tmx_wait_for "読み込み中\\.\\.\\. DMRDATA\\.$2" || tmx_fail "place $1: no message naming DMRDATA.$2"
      tmx_wait_for "ｴﾗｰ:$3" || tmx_fail "place $1: no $3"
      tmx_capture | grep -q '終了しました' && tmx_fail "place $1: the load reported success"
      [ "$(sums "$home")" = "$before" ] || tmx_fail "place $1: a working file or side copy changed"
      echo "place $1: refused with DMRDATA.$2 $3; working files unchanged"
    }
    expect_refused 1 ENV 'ｻｲｽﾞが違います'
    still_answering
    expect_refused 2 SCN 'ｻｲｽﾞが違います'
    still_answering
    expect_refused 3 CHS 'ｻｲｽﾞが違います'
    still_answering
    expect_refused 4 PAT 'ｻｲｽﾞが違います'
    still_answering
    expect_refused 5 CUE 'ﾌｧｲﾙではありません'
    still_answering
    # Creating a place passes over the file DATA_006 and makes DATA_007.
    tmx_send 1
    tmx_wait_for '空き [0-9]+ KB' || tmx_fail "no chooser"
    tmx_send F1
    tmx_wait_for '新規保存場所を作りますか' || tmx_fail "no create question"
    tmx_send y Enter
    tmx_wait_for 'DATA_007' || tmx_fail "DATA_007 was not made"
    [ -d "$home/DATA_007" ] || tmx_fail "no directory DATA_007"
    [ -f "$home/DATA_006" ] && [ "$(cat "$home/DATA_006")" = "not a place" ] ||
      tmx_fail "the file DATA_006 changed"
    tmx_send Escape
    tmx_wait_for '選択データの読み込み' || tmx_fail "the chooser did not close"
    # The FIFO place once more, then SIGTERM: the console ends at once.
    expect_refused 5 CUE 'ﾌｧｲﾙではありません'
    pid=$(console_pid)
    start=$(now)
    kill -TERM "$pid"
    tmx_wait_for '^rc=143' 3 || tmx_fail "SIGTERM did not end the console"
    took=$(python3 -c "print(f'{$(now) - $start:.2f}')")
    echo "SIGTERM after the FIFO place: ended in $took s"
    python3 -c "import sys; sys.exit(0 if $took < 2.0 else 1)" || tmx_fail "SIGTERM took $took s"
    [ "$(sums "$home")" = "$before" ] || tmx_fail "a working file changed"
    ;;
  blockedterm)
    # SIGTERM while the main thread is blocked (here waiting for the format
    # command): the console ends within 2 s, terminal restored.
    "$fixture" "$home" || tmx_fail "no fixture show"
    printf '[floppy]\nformat = "sleep 30"\n' >"$home/dimoria.toml"
    start_at_main_menu
    before=$(sums "$home")
    open_disk_menu
    tmx_send 4
    tmx_wait_for '開始しますか' || tmx_fail "no format question"
    tmx_send y Enter
    pid=$(console_pid)
    for _ in $(seq 100); do
      stray_pid=$(pgrep -P "$pid" -x sleep | head -n1)
      [ -n "$stray_pid" ] && break
      sleep 0.05
    done
    [ -n "$stray_pid" ] || tmx_fail "the format command did not start"
    start=$(now)
    kill -TERM "$pid"
    tmx_wait_for '^rc=143' 3 || tmx_fail "SIGTERM did not end the console"
    took=$(python3 -c "print(f'{$(now) - $start:.2f}')")
    echo "SIGTERM with the main thread blocked: ended in $took s"
    python3 -c "import sys; sys.exit(0 if $took < 2.0 else 1)" || tmx_fail "SIGTERM took $took s"
    tmx_capture | grep -q '終了しました' || tmx_fail "no closing line"
    [ "$(sums "$home")" = "$before" ] || tmx_fail "a working file changed"
    tmx_check_terminal_sane
    ;;
  loadfull)
    # The show directory on a small file system: a load that runs out of
    # room says the disk is full and keeps the working files.
    show="$home/show"
    mkdir -p "$show" "$floppy" "$home/made"
    "$fixture" "$home/made" || tmx_fail "no fixture show"
    mount -t tmpfs -o size=1200k tmpfs "$show" || { echo "SKIP: no tmpfs mount here"; exit 77; }
    for e in $exts; do cp "$home/made/DMRDATA.$e" "$show/"; done
    "$fixture" "$floppy" autostart || tmx_fail "no data set"
    printf '[floppy]\ndir = "%s"\n' "$floppy" >"$show/dimoria.toml"
    export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=$show XDG_STATE_HOME=$home/state"
    start_at_main_menu
    before=$(sums "$show")
    echo "free before the load: $(df -k --output=avail "$show" | tail -n1) KB"
    open_disk_menu
    load_place 0
    tmx_wait_for 'ｴﾗｰ:ﾃﾞｲｽｸが一杯です' || tmx_fail "no full-disk text"
    tmx_capture | grep -q '一般的なエラー' && tmx_fail "a general failure was shown"
    after=$(sums "$show")
    [ "$after" = "$before" ] || tmx_fail "a working file or side copy changed: $(diff <(echo "$before") <(echo "$after"))"
    left=$(find "$show" -name '.*tmp*' | head -n1)
    [ -z "$left" ] || tmx_fail "temporary file left: $left"
    still_answering
    quit_from_disk_menu
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS: $case_name"
