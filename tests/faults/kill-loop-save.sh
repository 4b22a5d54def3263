#!/usr/bin/env bash
# Kills a save that replaces several files together with SIGKILL at random
# moments and looks at what each kill left:
#   kill-loop-save.sh <dimoria-save-tool> <dimoria-fixture-show> dataset|program <kills>
# dataset: the working files saved into a place holding an older data set
# (all ten files differ); program: cue program 3 saved after a change of
# its lines and cue numbers (CUE and CUX differ). After the next opening of
# the place, or the next start, every kill must have left the whole old set
# or the whole new one: no mixed set, no torn file, no temporary file. Prints
# the figures; exit 1 when one is broken.
set -u
tool=$1
fixture=$2
mode=$3
kills=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exts="ENV SCN CHS CUE CUX TPR DIN ATR PAT LMT"
temp_name='^\.DMRDATA\.[A-Z]+\.tmp[0-9]+_[0-9]+$'

mkdir "$work/old" "$work/show"
"$fixture" "$work/old" || { echo "no fixture show"; exit 1; }
case "$mode" in
  dataset)
    # The working show: the fixture with the last byte of every file
    # changed, so each of the ten files differs from the place's.
    "$fixture" "$work/show" autostart || { echo "no fixture show"; exit 1; }
    python3 - "$work/show" $exts <<'PY' || exit 1
import sys, pathlib
for e in sys.argv[2:]:
    p = pathlib.Path(sys.argv[1]) / f"DMRDATA.{e}"
    b = bytearray(p.read_bytes())
    b[-1] ^= 0x5A
    p.write_bytes(bytes(b))
PY
    cp -a "$work/show" "$work/new"
    # args_for DIR: the tool's arguments for a save into DIR.
    args_for() { args=(dataset "$work/show" "$1"); }
    ;;
  program)
    cp -a "$work/old" "$work/new"
    args_for() { args=(program "$1" 3); }
    ;;
  *) echo "mode: dataset or program" >&2; exit 2 ;;
esac
# run DIR: the save into DIR, in the foreground.
run() { args_for "$1"; "$tool" "${args[@]}"; }
if [ "$mode" = program ]; then
  run "$work/new" >/dev/null || { echo "the save failed"; exit 1; }
  rm -f "$work/new.saving"
  cmp -s "$work/old/DMRDATA.CUE" "$work/new/DMRDATA.CUE" &&
    { echo "the save changed no program"; exit 1; }
  cmp -s "$work/old/DMRDATA.CUX" "$work/new/DMRDATA.CUX" &&
    { echo "the save changed no cue numbers"; exit 1; }
fi

# How long a save takes here, to spread the kills over it.
cp -a "$work/old" "$work/timed"
save_us=$(run "$work/timed" | tail -n1)
rm -rf "$work/timed" "$work/timed.saving"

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

old=0 new=0 mixed=0 torn=0 raw_mixed=0 with_temps=0 temps=0 left=0 journals=0
for i in $(seq "$kills"); do
  target="$work/run"
  rm -rf "$target" "$target.saving"
  cp -a "$work/old" "$target"
  # The tool itself in the background, so the kill reaches it.
  args_for "$target"
  "$tool" "${args[@]}" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 5000); do [ -e "$target.saving" ] && break; sleep 0.001; done
  delay=$(((RANDOM * 32768 + RANDOM) % (save_us + 1)))
  sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # What the kill left, and what the next opening or start makes of it.
  raw=$(classify "$target")
  [ "$raw" = mixed ] && raw_mixed=$((raw_mixed + 1))
  [ -e "$target/.dimoria.replace" ] && journals=$((journals + 1))
  n=$(ls -A "$target" | grep -Ec "$temp_name")
  temps=$((temps + n))
  [ "$n" -gt 0 ] && with_temps=$((with_temps + 1))
  "$tool" clean "$target" >/dev/null
  case $(classify "$target") in
    old) old=$((old + 1)) ;;
    new) new=$((new + 1)) ;;
    mixed) mixed=$((mixed + 1)) ;;
    *) torn=$((torn + 1)) ;;
  esac
  left=$((left + $(ls -A "$target" | grep -Ec "$temp_name")))
  [ -e "$target/.dimoria.replace" ] && left=$((left + 1))
done
echo "$mode save takes ${save_us} us; ${kills} kills; after the next opening: ${old} whole old," \
  "${new} whole new, ${mixed} mixed, ${torn} torn (${raw_mixed} were mixed when killed," \
  "${journals} inside the renames); ${with_temps} kills left ${temps} temporary files," \
  "${left} left after the next opening"
[ "$torn" = 0 ] && [ "$mixed" = 0 ] && [ "$left" = 0 ]
