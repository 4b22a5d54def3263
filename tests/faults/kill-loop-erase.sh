#!/usr/bin/env bash
# Kills "erase all data" with SIGKILL at random moments and looks at what
# each kill left in the show directory:
#   kill-loop-erase.sh <dimoria-erase-all> <dimoria-fixture-show> <kills> [max-mixed]
# After the next start (which finishes renames a kill interrupted and
# removes stale temporary files) every kill must have left the whole old
# show or the whole new one (at most max-mixed mixes, default 0), never a
# torn file, no temporary file and every data file. Prints the figures; exit 1 when
# a limit is broken.
set -u
tool=$1
fixture=$2
kills=$3
max_mixed=${4:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exts="ENV SCN CHS CUE CUX TPR DIN ATR PAT LMT"

mkdir "$work/old"
"$fixture" "$work/old" || { echo "no fixture show"; exit 1; }
cp -a "$work/old" "$work/new"
"$tool" "$work/new" >/dev/null || { echo "the erase failed"; exit 1; }
rm -f "$work/new/.erasing"

# How long an erase takes here, to spread the kills over it.
cp -a "$work/old" "$work/timed"
erase_us=$("$tool" "$work/timed" | tail -n1)
rm -rf "$work/timed"

# old, new, mixed (some files old, some new) or torn (a file neither).
classify() {
  local all_old=1 all_new=1 e f is_old is_new
  for e in $exts; do
    f="$1/DMRDATA.$e"
    is_old=0 is_new=0
    cmp -s "$f" "$work/old/DMRDATA.$e" && is_old=1
    cmp -s "$f" "$work/new/DMRDATA.$e" && is_new=1
    [ "$is_old" = 1 ] || [ "$is_new" = 1 ] || { echo torn; return; }
    [ "$is_old" = 1 ] || all_old=0
    [ "$is_new" = 1 ] || all_new=0
  done
  if [ "$all_old" = 1 ]; then echo old
  elif [ "$all_new" = 1 ]; then echo new
  else echo mixed; fi
}

temp_name='^\.DMRDATA\.[A-Z]+\.tmp[0-9]+_[0-9]+$'
old=0 new=0 mixed=0 torn=0 raw_mixed=0 with_temps=0 temps=0 left=0 others=0
for i in $(seq "$kills"); do
  run="$work/run"
  rm -rf "$run"
  cp -a "$work/old" "$run"
  "$tool" "$run" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 5000); do [ -e "$run/.erasing" ] && break; sleep 0.001; done
  delay=$(((RANDOM * 32768 + RANDOM) % (erase_us + 1)))
  sleep "$(printf '0.%06d' "$delay")"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # What the kill left, and what the next start makes of it.
  raw=$(classify "$run")
  [ "$raw" = mixed ] && raw_mixed=$((raw_mixed + 1))
  n=$(ls -A "$run" | grep -Ec "$temp_name")
  temps=$((temps + n))
  [ "$n" -gt 0 ] && with_temps=$((with_temps + 1))
  "$tool" "$run" clean >/dev/null
  case $(classify "$run") in
    old) old=$((old + 1)) ;;
    new) new=$((new + 1)) ;;
    mixed) mixed=$((mixed + 1)) ;;
    *) torn=$((torn + 1)) ;;
  esac
  left=$((left + $(ls -A "$run" | grep -Ec "$temp_name")))
  for e in $exts; do [ -e "$run/DMRDATA.$e" ] || others=$((others + 1)); done
done
echo "erase takes ${erase_us} us; ${kills} kills; after the next start: ${old} whole old show," \
  "${new} whole new show, ${mixed} mixed, ${torn} torn (${raw_mixed} were inside the renames" \
  "when killed); ${with_temps} kills left ${temps} temporary files, ${left} left after the" \
  "next start, ${others} data files lost"
[ "$torn" = 0 ] && [ "$mixed" -le "$max_mixed" ] && [ "$left" = 0 ] && [ "$others" = 0 ]
