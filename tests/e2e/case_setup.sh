# The set-up every console case script shares. Source it after setting
# `dimoria`, `fixture` and `case_name`:
#   source "$(dirname "$0")/case_setup.sh"
# It gives `here` (this folder), the tmux harness, `home` (the case's own
# show directory, removed at the end), `receiver_pid` (a receiver the case
# starts is killed at the end), `sacn_address` (a loopback address of the
# run's own, so consoles of other runs that send to 127.0.0.1 do not mix
# in) and TMX_ENV for the console; a case_cleanup function of the script
# runs at the end before the show directory goes. And the helpers below.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_harness.sh"

home=$(mktemp -d)
receiver_pid=""
cleanup_case() {
  if [ -n "$receiver_pid" ]; then kill "$receiver_pid" 2>/dev/null || true; fi
  if declare -F case_cleanup >/dev/null; then case_cleanup; fi
  rm -rf "$home"
  tmx_cleanup
}
trap cleanup_case EXIT
# LeakSanitizer cannot follow a process inside tmux reliably.
export TMX_ENV="ASAN_OPTIONS=detect_leaks=0 DIMORIA_HOME=$home XDG_STATE_HOME=$home/state"
sacn_address="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"

# The frames the sACN receiver writes, one line a packet (sacn_receiver.py).
frames="$home/frames.txt"
# receiver_start [CHANNELS]: the receiver on $sacn_address, until
# receiver_stop (or the end of the case).
receiver_start() {
  python3 "$here/sacn_receiver.py" "$sacn_address" 5568 "$frames" ${1:+"$1"} &
  receiver_pid=$!
  for _ in $(seq 100); do [ -e "$frames" ] && break; sleep 0.05; done
  [ -e "$frames" ] || tmx_fail "the receiver did not start"
}
# receiver_stop: after the last packets have arrived.
receiver_stop() {
  sleep 0.3
  kill "$receiver_pid" 2>/dev/null
  wait "$receiver_pid" 2>/dev/null
  receiver_pid=""
}

# start_console [SWITCHES...]: the console inside a shell, its exit status
# shown after it as "rc=N".
start_console() {
  export TMX_START_SHELL=1
  tmx_start "$dimoria${*:+ $*}; echo rc=\$?"
}

# quit_console: from the main menu through the other menu's quit question,
# until the console has ended with 0.
quit_console() {
  tmx_send F10
  tmx_wait_for 'その他のメニュー' || tmx_fail "no other menu"
  tmx_send F10
  tmx_wait_for '終了しますか' || tmx_fail "no quit question"
  tmx_send y Enter
  if [ "${TMX_START_SHELL:-0}" = 1 ]; then
    tmx_wait_for '^rc=0$' || tmx_fail "the console did not end with 0"
  else
    [ "$(tmx_wait_exit)" = 0 ] || tmx_fail "the console did not end with 0"
  fi
}

# The pid of the console (the shell's child).
console_pid() {
  pgrep -x -P "$(tmx display-message -p -t "$TMX_SESSION" '#{pane_pid}')" \
    "$(basename "$dimoria")" | head -n1
}

# wait_gone REGEX: 0 once REGEX (grep -E) no longer matches the screen.
wait_gone() {
  local deadline=$((SECONDS + TMX_TIMEOUT))
  while [ "$SECONDS" -le "$deadline" ]; do
    tmx_capture | grep -Eq -- "$1" || return 0
    sleep 0.05
  done
  return 1
}
