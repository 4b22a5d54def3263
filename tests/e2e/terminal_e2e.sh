# End-to-end tests of the ncurses terminal's drawing:
#   terminal_e2e.sh <terminal_redraw_check> <case>
set -u
source "$(dirname "$0")/cases.sh"
check=$1
case_name=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux_harness.sh"
export TMX_ENV="ASAN_OPTIONS=detect_leaks=0"

# Rows 1-24 with their colours, as the terminal shows them.
screen() { tmx capture-pane -p -e -t "$TMX_SESSION" | head -n 24; }

case "$case_name" in
  incremental)
    # A screen changed a few cells at a time (pairs made and split, colours
    # of blanks) shows after each step what the same cells drawn in full show.
    tmx_start "$check"
    tmx_wait_for 'step=0 redraw=0' || tmx_fail "the check did not draw"
    for step in $(seq 1 60); do
      tmx_send n
      tmx_wait_for "step=$step redraw=$((step - 1))\$" || tmx_fail "step $step not drawn"
      drawn=$(screen)
      tmx_send r
      tmx_wait_for "step=$step redraw=$step\$" || tmx_fail "step $step not drawn in full"
      full=$(screen)
      if [ "$drawn" != "$full" ]; then
        diff <(printf '%s\n' "$drawn") <(printf '%s\n' "$full") | cat -v | head -n 20 >&2
        tmx_fail "step $step shows otherwise than drawn in full"
      fi
    done
    tmx_send q
    ;;
esac
