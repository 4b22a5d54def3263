# The set-up every console case script shares. Source it after setting
# `dimoria`, `fixture` and `case_name`:
#   source "$(dirname "$0")/case_setup.sh"
# It gives `here` (this folder), the tmux harness, `home` (the case's own
# show directory, removed at the end), `receiver_pid` (a receiver the case
# starts is killed at the end), `sacn_address` (a loopback address of the
# run's own, so consoles of other runs that send to 127.0.0.1 do not mix
# in) and TMX_ENV for the console.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/tmux_harness.sh"

home=$(mktemp -d)
receiver_pid=""
cleanup_case() {
  if [ -n "$receiver_pid" ]; then kill "$receiver_pid" 2>/dev/null || true; fi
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
