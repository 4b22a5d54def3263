#!/usr/bin/env bash
# Checks every include of the source tree against the allowed arrows
# between folders (README, "Layout"), and that only platform/ includes
# operating-system headers. Prints each offending line and exits 1.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# folder: the folders its files may include (besides their own).
declare -A allowed=(
  [platform/text]=""
  [platform/config]=""
  [platform/system]="platform/text"
  [platform/terminal]="platform/text"
  [platform/devices]="platform/config platform/system"
  [platform/protocols]=""
  [platform/dmx]="platform/config platform/protocols platform/system platform/text"
  [platform/timecode]="platform/config platform/dmx platform/protocols platform/system"
  [platform/web]="platform/config platform/protocols platform/terminal platform/text"
  [data]="platform"
  [engine]="data platform"
  [ui]="data platform"
  [control]="engine ui data platform"
  [editors]="control engine ui data platform"
  [settings]="control engine ui data platform"
  [disk]="control engine ui data platform"
  [reports]="control engine ui data platform"
  [cue]="editors disk control engine ui data platform"
  [shell]="cue reports disk settings editors control engine ui data platform"
)

# Operating-system and device-library headers: platform/ only.
system_headers='^#include <(unistd|fcntl|termios|poll|signal|dirent|syslog|iconv|pthread|curses|ncurses|term|sched|spawn|sys/|netinet/|arpa/|net/|ifaddrs|netdb|ola/|rtmidi|RtMidi|lo/|cups/|alsa/|linux/)'

folder_of() {
  local path="$1"
  case "$path" in
    platform/*/*) echo "${path%/*}" | cut -d/ -f1-2 ;;
    platform/*) echo platform ;;
    *) echo "${path%%/*}" ;;
  esac
}

status=0
while IFS= read -r -d '' file; do
  file="${file#./}"
  from="$(folder_of "$file")"
  [[ -v allowed[$from] ]] || continue
  while IFS=: read -r line text; do
    target="${text#*\"}"
    target="${target%%\"*}"
    to="$(folder_of "$target")"
    [[ "$to" == "$from" ]] && continue
    ok=0
    for a in ${allowed[$from]}; do
      if [[ "$to" == "$a" || "$to" == "$a"/* ]]; then ok=1; break; fi
    done
    if [[ $ok -eq 0 ]]; then
      echo "$file:$line: $from may not include $target (allowed: ${allowed[$from]:-nothing})"
      status=1
    fi
  done < <(grep -n '^#include "' "$file" || true)
  if [[ "$from" != platform* ]]; then
    while IFS=: read -r line text; do
      echo "$file:$line: only platform/ includes operating-system headers: $text"
      status=1
    done < <(grep -nE "$system_headers" "$file" || true)
  fi
done < <(find . -path ./build -prune -o -path ./.git -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)

if [[ $status -eq 0 ]]; then
  echo "layering: every include follows the allowed arrows"
fi
exit $status
