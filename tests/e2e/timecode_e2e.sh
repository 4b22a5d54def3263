# The external-clock run screen on the real terminal, through tmux:
#   timecode_e2e.sh <dimoria> <dimoria-fixture-show> <dimoria-ltc-wav> <case>
# Program 1 of the fixture show (1.0 s cut of scene 1, 3.0 s fade to
# scenes 1+2) is armed on main menu F6 and follows one schedule of code
# from outside, the same for every case: 0-2 s, a jump to 4.5 s, a 0.5 s
# dropout, 6.0 s on, a jump back to 0.2 s, a 3 s dropout, then 2.0 s on.
# The sACN levels show where the program was.
set -u
source "$(dirname "$0")/cases.sh"
dimoria=$1
fixture=$2
ltcwav=$3
case_name=$4
source "$(dirname "$0")/case_setup.sh"

schedule="0:2000 4500:1000 -:500 6000:500 200:1500 -:3000 2000:2000"
sender_pid=""
stop_sender() {
  if [ -n "$sender_pid" ]; then kill "$sender_pid" 2>/dev/null; wait "$sender_pid" 2>/dev/null; fi
  sender_pid=""
}
trap 'stop_sender; cleanup_case' EXIT

"$fixture" "$home" || tmx_fail "no fixture show"
config="[dmx]
output = \"sacn\"
[sacn]
destinations = [\"$sacn_address\"]
[timecode]
freewheel = 1.0
"
case "$case_name" in
  artnet)
    config+='source = "artnet"
[artnet]
interface = "lo"
input_allow = ["127.0.0.1"]
'
    ;;
  mtc)
    mkfifo "$home/mtc.fifo"
    config+="source = \"mtc\"
midi_input = \"raw:$home/mtc.fifo\"
"
    ;;
  ltc25 | ltc2997)
    rate=25
    [ "$case_name" = ltc2997 ] && rate=29.97
    # 1.5 s of silence first: the screen opens, F5 arms, then the code.
    "$ltcwav" "$home/ltc.wav" "$rate" -:1500 $schedule || tmx_fail "no LTC file"
    config+="source = \"ltc\"
ltc_device = \"file:$home/ltc.wav\"
"
    ;;
  *) tmx_fail "unknown case $case_name" ;;
esac
printf '%s' "$config" >"$home/dimoria.toml"
# The show as it was: following code never changes it (the settings file
# takes the run ranges on leaving, as after the internal-clock run).
show_before=$(cd "$home" && md5sum DMRDATA.* | grep -v DMRDATA.ENV)

receiver_start 1,11
export TMX_START_SHELL=1
tmx_start "$dimoria; echo rc=\$?"
tmx_wait_for '編集メニュー' || tmx_fail "no main menu"
tmx_capture | grep -q '外ｸﾛｯｸ' || tmx_fail "no F6 label in the main menu"
tmx_send F6
tmx_wait_for '外部クロック実行' || tmx_fail "no external-clock screen"
tmx_send F5
tmx_wait_for 'ARM' || tmx_fail "F5 did not arm program 1"
if [ "$case_name" = artnet ]; then
  python3 "$here/timecode_sender.py" artnet 127.0.0.1:6454 25 $schedule >"$home/sent" &
  sender_pid=$!
elif [ "$case_name" = mtc ]; then
  python3 "$here/timecode_sender.py" mtc "$home/mtc.fifo" 25 $schedule >"$home/sent" &
  sender_pid=$!
fi
tmx_wait_for 'Locked' 5 || tmx_fail "the code did not lock: $(tmx_row 22)"
tmx_wait_for 'Freewheel' 8 || tmx_fail "no freewheel in the short dropout"
tmx_wait_for 'Stopped' 10 || tmx_fail "the clock did not stop in the long dropout"
tmx_wait_for 'Locked' 10 || tmx_fail "no lock after the long dropout"
# The program has reached its end of code (the last segment runs 2 s).
sleep 3
tmx_send Escape
tmx_wait_for '終了してもいいですか' || tmx_fail "Esc did not ask while a program follows"
tmx_send y Enter
tmx_wait_for '編集メニュー' || tmx_fail "not back in the main menu"
tmx_send F10
tmx_wait_for 'その他のメニュー' || tmx_fail "no other menu"
tmx_send F10
tmx_wait_for '終了しますか' || tmx_fail "no quit question"
tmx_send y Enter
tmx_wait_for '^rc=0' || tmx_fail "the console did not end cleanly"
stop_sender
receiver_stop
[ "$(cd "$home" && md5sum DMRDATA.* | grep -v DMRDATA.ENV)" = "$show_before" ] ||
  tmx_fail "the show files changed"
cp "$frames" "${TIMECODE_CAPTURE_DIR:-$home}/capture-$case_name.txt" 2>/dev/null || true
python3 "$here/timecode_events.py" "$frames" 100 || tmx_fail "the levels do not follow the code"
