# The Linux options of the executables, run for real:
#   options_e2e.sh <dimoria> <dimoria-fixture-show> <dimoria-render> <dimoria-tickstat> <case>
# Every case runs on directories of its own and never touches the terminal
# it was started from (standard input is /dev/null).
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
render=$3
tickstat=$4
case_name=$5
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux_harness.sh"

work=$(mktemp -d)
# The console keeps its sACN CID as machine state: here, not in $HOME.
export XDG_STATE_HOME="$work/state"
cleanup_case() {
  rm -rf "$work"
  tmx_cleanup
}
trap cleanup_case EXIT
export ASAN_OPTIONS=detect_leaks=0
unset DIMORIA_CONFIG XDG_DATA_HOME
export DIMORIA_HOME="$work/show"

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/out" ] && { echo "---- stdout ----" >&2; cat "$work/out" >&2; }
  [ -f "$work/err" ] && { echo "---- stderr ----" >&2; cat "$work/err" >&2; }
  exit 1
}

# run PROGRAM ARGS...: status in $rc, output in $work/out and $work/err.
run() {
  "$@" <"$work/stdin" >"$work/out" 2>"$work/err"
  rc=$?
}
: >"$work/stdin"

expect_rc() { [ "$rc" = "$1" ] || fail "exit code $rc, expected $1"; }
expect_out() { grep -qF -- "$1" "$work/out" || fail "stdout lacks: $1"; }
expect_err() { grep -qF -- "$1" "$work/err" || fail "stderr lacks: $1"; }
# Nothing a terminal would act on: no escape or other control byte but
# the line end.
expect_plain() {
  if LC_ALL=C grep -q "$(printf '[\001-\010\013-\037]')" "$work/out" "$work/err"; then
    fail "control bytes in the output"
  fi
}
# A listing of every file of the show with size, mode and time stamp.
snapshot() { find "$DIMORIA_HOME" -printf '%p %s %m %T@\n' | sort; }

case "$case_name" in
  help)
    run "$dimoria" --help
    expect_rc 0
    for text in "Usage: dimoria [-K] [-X]" "-K " "-X " "contact inputs" "printer" \
                "--check" "使い方" "接点入力" "プリンタ"; do
      expect_out "$text"
    done
    [ -s "$work/err" ] && fail "stderr not empty"
    expect_plain
    # Switches beside it change nothing; the show directory is not made.
    run "$dimoria" -k --help -x
    expect_rc 0
    [ -e "$DIMORIA_HOME" ] && fail "--help made the show directory"
    run "$dimoria" --version
    expect_rc 0
    [ "$(cat "$work/out")" = "dimoria 1.15" ] || fail "version line: $(cat "$work/out")"
    ;;
  refused)
    # Any other -- option is refused like a bad switch, each with the
    # message, before anything is set up.
    run "$dimoria" --verbose --help=no
    expect_rc 1
    [ "$(grep -c '不正なパラメータです' "$work/out")" = 2 ] || fail "not two refusals"
    [ -e "$DIMORIA_HOME" ] && fail "a refused command line made the show directory"
    run "$dimoria" --
    expect_rc 1
    expect_out '不正なパラメータです'
    ;;
  check)
    # A show directory that does not exist yet stays absent.
    run "$dimoria" --check
    expect_rc 0
    expect_out "show directory: $DIMORIA_HOME (not there yet"
    expect_out "configuration: $DIMORIA_HOME/dimoria.toml (not there: every default)"
    expect_out "dmx output: virtual (nothing is sent)"
    expect_plain
    [ -e "$DIMORIA_HOME" ] && fail "--check made the show directory"
    # A real show with network transports: every file as it was, no lock,
    # no CID file, nothing sent or bound.
    mkdir -p "$DIMORIA_HOME"
    "$fixture" "$DIMORIA_HOME" || fail "no fixture show"
    cat >"$DIMORIA_HOME/dimoria.toml" <<'TOML'
[dmx]
output = "sacn"
input = "artnet"

[sacn]
universe = 7
destinations = ["127.0.0.1"]
multicast = true

[artnet]
input_universe = 17

[contacts]
source = "osc"
osc_port = 9123

[serial]
ports = ["/dev/null"]
TOML
    before=$(snapshot)
    run "$dimoria" --check
    expect_rc 0
    expect_out "configuration: $DIMORIA_HOME/dimoria.toml"
    expect_out "dmx output: sACN (E1.31) universe 7, priority 100, to 127.0.0.1:5568 and the multicast group 239.255.0.7:5568"
    expect_out "dmx input: Art-Net port-address 17 (net 0, sub-net 1, universe 1), UDP port 6454"
    expect_out "contacts: OSC on UDP port 9123"
    expect_out "serial port 1: /dev/null"
    [ "$(snapshot)" = "$before" ] || fail "the show directory changed: $(diff <(echo "$before") <(snapshot))"
    # $DIMORIA_CONFIG names another file.
    printf '[dmx]\noutput = "ola"\n' >"$work/other.toml"
    DIMORIA_CONFIG="$work/other.toml" run "$dimoria" --check
    expect_rc 0
    expect_out "configuration: $work/other.toml"
    expect_out "dmx output: OLA universe 1"
    ;;
  check_error)
    mkdir -p "$DIMORIA_HOME"
    printf '[sacn]\nuniverse = 70000\n' >"$DIMORIA_HOME/dimoria.toml"
    before=$(snapshot)
    run "$dimoria" --check
    expect_rc 1
    expect_err "dimoria: $DIMORIA_HOME/dimoria.toml:2: sacn.universe"
    expect_plain
    [ "$(snapshot)" = "$before" ] || fail "the show directory changed"
    # No show directory at all.
    env -u DIMORIA_HOME -u HOME -u XDG_DATA_HOME "$dimoria" --check <"$work/stdin" >"$work/out" 2>"$work/err"
    rc=$?
    expect_rc 1
    expect_out "show directory: none"
    expect_err "no show directory"
    ;;
  terminal)
    # In a real terminal: the modes stay as the shell set them, and the
    # screen keeps what was on it (no alternate screen, no clearing).
    export TMX_START_SHELL=1
    export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=$DIMORIA_HOME"
    tmx_start "echo marker-before; stty -g >$work/stty1; $dimoria --check; echo rc=\$?; stty -g >$work/stty2"
    tmx_wait_for '^rc=' || tmx_fail "--check did not end"
    tmx_capture | grep -q '^rc=0$' || tmx_fail "--check failed"
    tmx_capture | grep -q '^marker-before$' || tmx_fail "the screen was cleared"
    tmx_capture | grep -q '^dmx output: virtual' || tmx_fail "no transport line"
    sleep 0.2
    cmp -s "$work/stty1" "$work/stty2" || tmx_fail "terminal modes changed"
    tmx_type "$dimoria --help | head -n 1; echo rc2=\$?"
    tmx_send Enter
    tmx_wait_for '^rc2=' || tmx_fail "--help did not end"
    tmx_capture | grep -q '^Usage: dimoria' || tmx_fail "no usage"
    tmx_check_terminal_sane
    ;;
  tools)
    for tool in "$render" "$tickstat" "$fixture"; do
      run "$tool" --help
      expect_rc 0
      expect_out "usage: $(basename "$tool")"
      [ -s "$work/err" ] && fail "$tool --help wrote to stderr"
      run "$tool" --frobnicate
      expect_rc 2
      expect_err "--frobnicate"
    done
    run "$tickstat" --seconds 0
    expect_rc 2
    expect_err "--seconds needs a number from 1 to 86400"
    run "$fixture"
    expect_rc 2
    expect_err "no directory given"
    run "$render" --ticks
    expect_rc 2
    expect_err "--ticks needs a number"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS $case_name"
