# tmux harness for end-to-end tests of terminal programs.
#
# Source it from a bash test script:
#
#   source tests/e2e/tmux_harness.sh
#   tmx_start "$program arg..."      # detached 80 x 25 session, private socket
#   tmx_wait_for 'key=3B00'          # waits (bounded) until the text is on screen
#   tmx_send F1 S-F1 C-F1 M-F10      # tmux key names: Escape Enter Tab BSpace Up ...
#   tmx_type 'text'                  # literal text (UTF-8 goes through as typed)
#   tmx_capture                      # prints the pane, one line per row
#   tmx_row 24                       # prints row 24 (1-based)
#   tmx_column 24 '数値'             # 1-based display column of a text on a row
#   tmx_wait_exit                    # waits until the program ended; prints its status
#   tmx_check_terminal_sane          # the shell answers and stty shows normal modes
#
# The session runs with TERM=tmux-256color (screen-256color when that is
# missing), a UTF-8 locale and a private server (-L), so it works without a
# terminal, as root, with no standard input and TERM unset. The console's
# log goes to a socket nobody binds, so tests never write to the system log
# (TMX_ENV may name another DIMORIA_LOG_SOCKET). The server is
# killed when the script exits, however it exits. Set TMX_START_SHELL=1
# before tmx_start to run the command inside an interactive bash, which
# stays after the program ends (for checking the terminal afterwards); the
# shell reads the command from a file, so what is typed never depends on
# the length of a path.
# Waits are bounded by TMX_TIMEOUT seconds (default 10).

set -u
TMX_TIMEOUT=${TMX_TIMEOUT:-10}
TMX_SOCKET="dimoria-e2e-$$-${RANDOM}"
TMX_SESSION="e2e"
TMX_DIR=$(mktemp -d)
export LANG=C.UTF-8 LC_ALL=C.UTF-8

tmx() { tmux -u -L "$TMX_SOCKET" -f "$TMX_DIR/tmux.conf" "$@"; }

tmx_cleanup() {
  tmux -L "$TMX_SOCKET" kill-server >/dev/null 2>&1 || true
  rm -rf "$TMX_DIR"
}
trap tmx_cleanup EXIT

tmx_fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  tmx_capture >&2 || true
  echo "----------------" >&2
  exit 1
}

tmx_start() {
  local term=tmux-256color
  infocmp "$term" >/dev/null 2>&1 || term=screen-256color
  cat >"$TMX_DIR/tmux.conf" <<CONF
set -g default-terminal "$term"
set -g remain-on-exit on
set -g escape-time 0
set -g status off
set -g history-limit 100
CONF
  local cmd="bash -c '$1; echo \$? >$TMX_DIR/status'"
  if [ "${TMX_START_SHELL:-0}" = 1 ]; then
    cmd="env PS1='e2e\$ ' TMX_COMMAND=$TMX_DIR/command bash --norc --noprofile -i"
  fi
  TERM=${TERM:-xterm-256color} tmx new-session -d -s "$TMX_SESSION" -x 80 -y 25 \
    "env TERM=$term LANG=C.UTF-8 LC_ALL=C.UTF-8 COLORTERM= DIMORIA_LOG_SOCKET=$TMX_DIR/no-log XDG_STATE_HOME=$TMX_DIR/state ${TMX_ENV:-} $cmd" </dev/null ||
    tmx_fail "tmux did not start"
  if [ "${TMX_START_SHELL:-0}" = 1 ]; then
    tmx_wait_for 'e2e\$' || tmx_fail "the shell did not start"
    # The command is sourced from a file rather than typed: a typed line's
    # length would follow the checkout's path, and a line that fills the
    # row exactly is joined with the program's first output line by
    # capture-pane -J.
    printf '%s\n' "$1" >"$TMX_DIR/command"
    tmx_type '. "$TMX_COMMAND"'
    tmx_send Enter
  fi
}

tmx_send() { tmx send-keys -t "$TMX_SESSION" "$@"; }
tmx_type() { tmx send-keys -t "$TMX_SESSION" -l "$1"; }
tmx_capture() { tmx capture-pane -p -t "$TMX_SESSION"; }
tmx_row() { tmx_capture | sed -n "${1}p"; }

# tmx_wait_for REGEX [SECONDS]: 0 once REGEX (grep -E) matches the screen.
tmx_wait_for() {
  local deadline=$((SECONDS + ${2:-$TMX_TIMEOUT}))
  while [ "$SECONDS" -le "$deadline" ]; do
    if tmx_capture | grep -Eq -- "$1"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# tmx_column ROW TEXT: the 1-based display column where TEXT starts on ROW
# (wide characters count two columns); nothing when it is not there.
tmx_column() {
  local line prefix
  line=$(tmx_row "$1")
  case "$line" in
    *"$2"*) prefix=${line%%"$2"*}; echo $(($(printf '%s' "$prefix" | wc -L) + 1)) ;;
  esac
}

# The pid of the program the pane runs (the pane's own process, or with
# TMX_START_SHELL=1 the shell's child).
tmx_program_pid() {
  local pane
  pane=$(tmx display-message -p -t "$TMX_SESSION" '#{pane_pid}')
  if [ "${TMX_START_SHELL:-0}" = 1 ]; then
    pgrep -P "$pane" | head -n1
  else
    echo "$pane"
  fi
}

# tmx_wait_exit: prints the exit status once the pane's program ended
# (128 + n after signal n). The status is written by the wrapper shell that
# runs the program, as tmux does not always keep it for a dead pane.
tmx_wait_exit() {
  local deadline=$((SECONDS + ${1:-$TMX_TIMEOUT}))
  while [ "$SECONDS" -le "$deadline" ]; do
    if [ -s "$TMX_DIR/status" ]; then
      cat "$TMX_DIR/status"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# Fails unless the shell in the session answers and stty shows the terminal
# back in its normal modes (icanon, echo, isig, icrnl) after a program ran.
tmx_check_terminal_sane() {
  tmx_send C-u
  tmx_type 'echo sane-$((40+2))'
  tmx_send Enter
  tmx_wait_for '^sane-42' || tmx_fail "the shell does not answer after the program"
  # The answer starts its line with "modes:", so the wait cannot match the
  # typed command line itself.
  tmx_type 'echo "modes: $(stty -a | tr " " "\n" | grep -E "^-?(icanon|echo|isig|icrnl)$" | tr "\n" " ")"'
  tmx_send Enter
  tmx_wait_for '^modes: .*icanon' || tmx_fail "no stty output"
  local modes
  modes=$(tmx_capture | grep -E '^modes: ' | tail -n1)
  modes=${modes#modes: }
  for m in icanon echo isig icrnl; do
    case " $modes " in
      *" -$m "*) tmx_fail "terminal left with -$m: $modes" ;;
      *" $m "*) ;;
      *) tmx_fail "stty shows no $m: $modes" ;;
    esac
  done
}
