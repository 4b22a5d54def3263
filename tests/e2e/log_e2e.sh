# What the console writes to the log, with a datagram socket of the test
# standing in for /dev/log ($DIMORIA_LOG_SOCKET):
#   log_e2e.sh <dimoria> <dimoria-fixture-show> <case>
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
case_name=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/case_setup.sh"
# The console keeps its sACN CID as machine state: here, not in $HOME.
export XDG_STATE_HOME="$home/state"
logdir=$(mktemp -d)
case_cleanup() { rm -rf "$logdir"; }

# One line per datagram in $logdir/lines.
python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
with open(sys.argv[2], "w", buffering=1) as out:
    open(sys.argv[3], "w").close()
    while True:
        out.write(s.recv(8192).decode("utf-8", "replace") + "\n")' \
  "$logdir/log" "$logdir/lines" "$logdir/ready" &
receiver_pid=$!
for _ in $(seq 100); do [ -e "$logdir/ready" ] && break; sleep 0.05; done
[ -e "$logdir/ready" ] || { echo "FAIL: no log receiver" >&2; exit 1; }

export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=$home DIMORIA_LOG_SOCKET=$logdir/log"
export TMX_START_SHELL=1

log_fail() {
  echo "---- log ----" >&2
  cat "$logdir/lines" >&2
  tmx_fail "$@"
}
# expect_line TEXT: a logged line holds TEXT (fixed string), within 5 s.
expect_line() {
  local deadline=$((SECONDS + 5))
  while [ "$SECONDS" -le "$deadline" ]; do
    grep -qF -- "$1" "$logdir/lines" && return 0
    sleep 0.05
  done
  log_fail "no log line with: $1"
}

case "$case_name" in
  quit)
    "$fixture" "$home" || tmx_fail "no fixture show"
    cat >"$home/dimoria.toml" <<'TOML'
[dmx]
output = "sacn"

[sacn]
universe = 9
destinations = ["127.0.0.2"]   # no receiver of the other tests listens there
TOML
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    screen_before=$(tmx_capture)
    expect_line "dimoria[$(tmx_program_pid)]: Dimoria 1.15 starting, show directory $home, configuration $home/dimoria.toml"
    expect_line "dmx output: sACN (E1.31) universe 9, priority 100, to 127.0.0.2:5568"
    expect_line "dmx input: none"
    expect_line "tick thread: real-time priority"
    expect_line "ready: MIDI none, RS-232 none, DMX board answers"
    # The log leaves the screen alone: the main menu is exactly as drawn.
    [ "$(tmx_capture)" = "$screen_before" ] || tmx_fail "the screen changed"
    tmx_send F10
    tmx_wait_for 'その他のメニュー' || tmx_fail "no other menu"
    tmx_send F10
    tmx_wait_for '終了しますか' || tmx_fail "no quit question"
    tmx_send y Enter
    tmx_wait_for '^rc=0' || tmx_fail "the console did not end"
    expect_line "shut down: the operator quit (exit code 0)"
    # Start-up lines come first, the shut-down last.
    head -n1 "$logdir/lines" | grep -qF "Dimoria 1.15 starting" || log_fail "start-up is not first"
    tail -n1 "$logdir/lines" | grep -qF "shut down: the operator quit" || log_fail "shut-down is not last"
    ;;
  signal)
    "$fixture" "$home" || tmx_fail "no fixture show"
    start_console
    tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
    expect_line "configuration $home/dimoria.toml (not there: defaults)"
    expect_line "ready:"
    kill -TERM "$(tmx_program_pid)"
    tmx_wait_for '^rc=143' || tmx_fail "the console did not end with 143"
    expect_line "shut down on signal 15 (exit code 143)"
    ;;
  fatal)
    export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=/proc/dimoria-cannot-be-here DIMORIA_LOG_SOCKET=$logdir/log"
    start_console
    tmx_wait_for '致命的エラー:実行デｲレクトリが見つかりません' || tmx_fail "no fatal message"
    tmx_send x
    tmx_wait_for '^rc=1' || tmx_fail "the console did not end with 1"
    expect_line "fatal error: 致命的エラー:実行デｲレクトリが見つかりません"
    expect_line "shut down after a fatal error (exit code 1)"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS $case_name"
