# End-to-end tests of the reports in the console, through tmux:
#   reports_e2e.sh <dimoria> <dimoria-fixture-show> <case>
# Cases: "files" makes each of the six reports from the menus with -X and
# compares its file byte for byte with the expected file written from the
# fixture's data (and checks the list's corner and Esc on a report screen); "lp" prints two reports and a third stopped with Esc to
# an lp device that is a FIFO read by the test, which must receive exactly
# the files' bytes; "cups"
# prints a report to a raw queue of a CUPS scheduler the test runs as an
# unprivileged user on a socket in its own directory, whose backend appends
# each job to a file: the job holds exactly the report's bytes.
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
case_name=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/case_setup.sh"
reader_pid=""
cupsd_pid=""
case_cleanup() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  return 0
}
export TMX_START_SHELL=1

"$fixture" "$home" reports || tmx_fail "no fixture show"
python3 "$here/expected_reports.py" "$home" "$home/expected" || tmx_fail "no expected reports"

# wait_file NAME: until the show directory's NAME equals the expected file.
wait_file() {
  local deadline=$((SECONDS + TMX_TIMEOUT))
  while [ "$SECONDS" -le "$deadline" ]; do
    cmp -s "$home/$1" "$home/expected/$1" && return 0
    sleep 0.05
  done
  echo "---- $1: got ----" >&2
  od -c "$home/$1" 2>&1 | head -40 >&2
  echo "---- expected ----" >&2
  od -c "$home/expected/$1" | head -40 >&2
  return 1
}

# report ITEM SCREEN-TEXT FILE: opens the item of the print menu, starts
# the report with F5 and waits for its file and the menu's return.
report() {
  tmx_type "$1"
  tmx_wait_for "$2" || tmx_fail "item $1 did not open its screen"
  tmx_wait_for '開始' || tmx_fail "no F5 label on item $1"
  tmx_send F5
  wait_file "$3" || tmx_fail "$3 differs from the expected report"
  wait_gone '開始' || tmx_fail "item $1 did not return to the menu"
}

open_print_menu() {
  tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
  tmx_send F10
  tmx_wait_for 'その他のメニュー' || tmx_fail "no other menu"
  tmx_wait_for "$1" || tmx_fail "no F3 label $1"
  tmx_send F3
  tmx_wait_for "$2" || tmx_fail "F3 did not open the print menu"
}

quit_from_print_menu() {
  tmx_send Escape
  tmx_wait_for 'その他のメニュー' || tmx_fail "Esc did not return to the other menu"
  tmx_send F10
  tmx_wait_for '終了しますか' || tmx_fail "no quit question"
  tmx_send y Enter
  tmx_wait_for '^rc=0$' || tmx_fail "the console did not end with 0"
}

case "$case_name" in
  files)
    # An old report is replaced whole.
    printf 'old report, longer than nothing\r\n' >"$home/\$KRB_PAT.PRN"
    tmx_start "$dimoria -X; echo rc=\$?"
    open_print_menu 'ﾚﾎﾟｰﾄ' 'データのレポート出力'
    tmx_wait_for '出力データの選択' || tmx_fail "no list title"
    # Beside the list's lower right corner the desktop goes on under the
    # shadow: no stray character there.
    tmx_row 13 | grep -q '┘░' || tmx_fail "the cell after the list's corner is not the desktop: $(tmx_row 13)"
    tmx_row 13 | grep -q '`' && tmx_fail "a stray \` on row 13: $(tmx_row 13)"
    # Esc on a report screen goes back to the list, without a report.
    tmx_type 4
    tmx_wait_for 'キュープログラムのレポート出力' || tmx_fail "item 4 did not open its screen"
    tmx_send Escape
    wait_gone '開始' || tmx_fail "Esc did not leave the report screen"
    tmx_wait_for '出力データの選択' || tmx_fail "Esc on the report screen did not return to the list"
    [ -e "$home/\$KRB_Q01.PRN" ] && tmx_fail "Esc made a report"
    report 1 'シーン名のレポート出力' '$KRB_SCN.PRN'
    report 2 'シーンデータのレポート出力' '$KRB_SDP.PRN'
    report 3 'ﾁｪｲｽNo.=' '$KRB_CHS.PRN'
    report 4 'キュープログラムのレポート出力' '$KRB_Q01.PRN'
    report 5 '週間タイマープログラムのレポート出力' '$KRB_TPR.PRN'
    report 6 'パッチのレポート出力' '$KRB_PAT.PRN'
    quit_from_print_menu
    leftovers=$(ls -A "$home" | grep -v -E '^(DMRDATA\.[A-Z]{3}|\$KRB_(SCN|SDP|CHS|Q01|TPR|PAT)\.PRN|expected|dimoria\.toml|\.dimoria\.lock)$' || true)
    [ -z "$leftovers" ] || tmx_fail "files left beside the reports: $leftovers"
    ;;
  lp)
    mkfifo "$home/lp0" || tmx_fail "no FIFO"
    printf '[printer]\ndevice = "%s"\n' "$home/lp0" >"$home/dimoria.toml"
    cat "$home/lp0" >"$home/printed" &
    reader_pid=$!
    tmx_start "$dimoria; echo rc=\$?"
    open_print_menu ' 印刷' 'データの印刷'
    report 1 'シーン名の印刷' '$KRB_SCN.PRN'
    report 6 'パッチの印刷' '$KRB_PAT.PRN'
    # Esc between lines stops the patch report, which still ends with its
    # trailer; the file is the stopped report, whole. The Esc comes with F5,
    # so it is waiting at the first check whatever the printer's speed.
    tmx_type 6
    tmx_wait_for 'パッチの印刷' || tmx_fail "item 6 did not open its screen again"
    tmx_wait_for '開始' || tmx_fail "no F5 label"
    tmx_send F5 Escape
    wait_gone '開始' || tmx_fail "the stopped report did not return to the menu"
    stopped="$home/\$KRB_PAT.PRN"
    cmp -s "$stopped" "$home/expected/\$KRB_PAT.PRN" && tmx_fail "Esc did not stop the report"
    printf '%s\r\n\f' "$(printf '_%.0s' $(seq 76))" >"$home/trailer"
    tail -c 79 "$stopped" | cmp -s - "$home/trailer" || tmx_fail "the stopped report has no trailer"
    head -c 12 "$stopped" | grep -q '^Patch List' || tmx_fail "the stopped report lost its heading"
    cp "$stopped" "$home/stopped"
    quit_from_print_menu
    # The console closed the device when it ended: the reader has it all.
    for _ in $(seq 1 100); do kill -0 "$reader_pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$reader_pid" 2>/dev/null && tmx_fail "the device was not closed"
    reader_pid=""
    cat "$home/expected/\$KRB_SCN.PRN" "$home/expected/\$KRB_PAT.PRN" "$home/stopped" >"$home/want"
    cmp "$home/printed" "$home/want" || tmx_fail "the printer did not receive exactly the reports"
    ;;
  cups)
    [ -x /usr/sbin/cupsd ] || tmx_fail "cupsd is not installed"
    spool="$home/cups"
    mkdir -p "$spool"/{etc,spool,cache,state,tmp,log,bin/backend}
    ln -s /usr/lib/cups/daemon "$spool/bin/daemon"
    cat >"$spool/bin/backend/capture" <<'SH'
#!/bin/sh
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "capture"'; exit 0; }
out=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat "$6" >>"$out"; else cat >>"$out"; fi
SH
    chmod 755 "$spool/bin/backend/capture"
    printf 'Listen %s\nBrowsing No\nWebInterface No\nDefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n' \
      "$spool/cups.sock" >"$spool/etc/cupsd.conf"
    if [ "$(id -u)" = 0 ]; then user=nobody; else user=$(id -un); fi
    group=$(id -gn "$user")
    {
      for k in ServerRoot:etc ServerBin:bin RequestRoot:spool CacheDir:cache StateDir:state TempDir:tmp; do
        echo "${k%%:*} $spool/${k#*:}"
      done
      echo "ErrorLog $spool/log/error_log"
      echo "AccessLog $spool/log/access_log"
      echo "PageLog $spool/log/page_log"
      echo "Printcap $spool/printcap"
      echo "User $user"
      echo "Group $group"
    } >"$spool/etc/cups-files.conf"
    printf '<Printer dimoria>\nDeviceURI capture:%s\nState Idle\nAccepting Yes\nShared No\n</Printer>\n' \
      "$spool/out" >"$spool/etc/printers.conf"
    : >"$spool/out"
    run_as=()
    if [ "$(id -u)" = 0 ]; then
      chown -R "$user:$group" "$spool"
      chmod 755 "$home"
      run_as=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
    fi
    "${run_as[@]}" /usr/sbin/cupsd -f -c "$spool/etc/cupsd.conf" -s "$spool/etc/cups-files.conf" &
    cupsd_pid=$!
    for _ in $(seq 1 100); do [ -S "$spool/cups.sock" ] && break; sleep 0.05; done
    [ -S "$spool/cups.sock" ] || tmx_fail "cupsd did not open its socket"
    printf '[printer]\ndevice = "cups:dimoria"\n' >"$home/dimoria.toml"
    export TMX_ENV="$TMX_ENV CUPS_SERVER=$spool/cups.sock"
    tmx_start "$dimoria; echo rc=\$?"
    open_print_menu ' 印刷' 'データの印刷'
    report 3 'ﾁｪｲｽNo.=' '$KRB_CHS.PRN'
    deadline=$((SECONDS + TMX_TIMEOUT))
    until cmp -s "$spool/out" "$home/expected/\$KRB_CHS.PRN"; do
      [ "$SECONDS" -le "$deadline" ] || tmx_fail "the CUPS job is not the report: $(od -c "$spool/out" | head -5)"
      sleep 0.05
    done
    quit_from_print_menu
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS: reports $case_name"
