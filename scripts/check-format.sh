#!/usr/bin/env bash
# Checks that every C++ file of the source tree is formatted as .clang-format
# says (clang-format 14), naming each file that is not; exit 1 then.
#   check-format.sh [SOURCE_DIR]        check
#   check-format.sh --fix [SOURCE_DIR]  reformat the files in place
set -euo pipefail
fix=0
if [[ "${1:-}" == --fix ]]; then
  fix=1
  shift
fi
root="${1:-$(dirname "$0")/..}"
cd "$root"
format=clang-format-14
command -v "$format" >/dev/null || { echo "check-format: $format is not installed"; exit 1; }

mapfile -d '' files < <(find . -path ./build -prune -o -path ./.git -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [[ $fix -eq 1 ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 20 "$format" -i
  exit 0
fi
status=0
for file in "${files[@]}"; do
  if ! "$format" --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "${file#./}: not formatted (clang-format-14 -i ${file#./})"
    status=1
  fi
done
if [[ $status -eq 0 ]]; then
  echo "format: every file is formatted"
fi
exit $status
