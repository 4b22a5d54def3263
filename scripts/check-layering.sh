#!/usr/bin/env bash
# Checks every include of the source tree against the allowed arrows
# between folders (README, "Layout"), every folder library's LIBS against
# them too, and that only platform/ includes operating-system headers.
# Prints each offending line and exits 1.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# folder: the folders its files may include (besides their own), read from
# the README's block of arrows: "a, b → c d" lines, a line that starts with
# blanks going on with the one before.
declare -A allowed=()
marker='<!-- The allowed arrows: read by scripts/check-layering.sh. -->'
arrows=$(awk -v marker="$marker" '
  $0 == marker { found = 1; next }
  found == 1 && /^```/ { found = 2; next }
  found == 2 && /^```/ { exit }
  found == 2 { print }' README.md)
if [[ -z "$arrows" ]]; then
  echo "README.md: no block of arrows after \"$marker\""
  exit 1
fi
from_list=()
while IFS= read -r line; do
  if [[ "$line" == *"→"* ]]; then
    IFS=',' read -ra from_list <<<"${line%%→*}"
    targets="${line#*→}"
  elif [[ "$line" =~ ^[[:space:]] ]]; then
    targets="$line"
  else
    echo "README.md: an arrow line without →: $line"
    exit 1
  fi
  targets="${targets//(nothing)/}"
  for f in "${from_list[@]}"; do
    f="${f// /}"
    allowed[$f]="${allowed[$f]:-}${allowed[$f]:+ }$(echo $targets)"
    allowed[$f]="${allowed[$f]% }"
  done
done <<<"$arrows"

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

# A folder library links only the folders its arrows name: the library of
# folder a/b is dimoria_a_b, and a LIBS entry that is another folder's
# library must be one of its arrows.
declare -A folder_of_library=()
for f in "${!allowed[@]}"; do folder_of_library["dimoria_${f//\//_}"]="$f"; done
for f in "${!allowed[@]}"; do
  cmake_file="$f/CMakeLists.txt"
  [[ -f "$cmake_file" ]] || continue
  libs=$(awk -v name="dimoria_${f//\//_}" '
    index($0, "dimoria_library(" name " ") { inside = 1 }
    inside { text = text " " $0 }
    inside && /\)/ { inside = 0 }
    END {
      sub(/\).*/, "", text)
      if (sub(/.* LIBS /, "", text)) print text
    }' "$cmake_file")
  for lib in $libs; do
    to="${folder_of_library[$lib]:-}"
    [[ -z "$to" || "$to" == "$f" ]] && continue
    ok=0
    for a in ${allowed[$f]}; do [[ "$to" == "$a" ]] && ok=1; done
    if [[ $ok -eq 0 ]]; then
      echo "$cmake_file: $f may not link $lib (allowed: ${allowed[$f]:-nothing})"
      status=1
    fi
  done
done

if [[ $status -eq 0 ]]; then
  echo "layering: every include follows the allowed arrows"
fi
exit $status
