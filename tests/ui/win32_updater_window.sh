#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows updater's window under Wine, on a virtual 1024x768 X display with a window manager,
# read and worked from another process through the window system:
#   1. without options the updater opens its window: the caption, the controls where the layout
#      puts them (Updater mode, so 113 pixels lower), and the framed window fits the screen;
#   2. a second start brings the first window to the front (the foreground window), also from
#      minimised (restored), and ends by itself without a window of its own;
#   3. Start flashes the simulated drive: the log ends with "All Complete!" and the selector shows
#      the new revision; every input used during the run (each menu command, each button, the
#      selector, the close button, and a real click on the menu bar) does nothing: the only box is
#      the restart question, and the window stays;
#   4. the same click on the menu bar after the run does run its command;
#   5. the window lets the session end before and after a run and refuses it (WM_QUERYENDSESSION
#      answered 0) while the drive is written; while a bank write hangs (the drive never answers
#      it), the window still answers the system within two seconds (WM_NULL, long past the five
#      seconds after which Windows would call it "not responding") and still takes no input.
# Screenshots of the screen at start, after the flash and during the hung command go to
# $YFS_SCREENSHOT_DIR when it is set.
# Usage: win32_updater_window.sh PROBE UPDATER TOOL SIM_PROVIDER   (Windows executables; run
# inside xvfb-run; needs wine, openbox, xdotool, xprop, xmessage, ImageMagick's import)
set -u
probe_exe=$1 updater_exe=$2 tool_exe=$3 provider=$4
caption="Yova Flash YFS3 Utility v5.04f 2005/07/28"
for tool in wine openbox xdotool xprop xmessage import identify; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
export WINEDEBUG=${WINEDEBUG:--all}
# The simulated provider beside the updater, not Wine's own WNASPI32.
export WINEDLLOVERRIDES="wnaspi32=n${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
work=$(mktemp -d)
# A Wine prefix of its own when none is given (making one takes a while).
[ -n "${WINEPREFIX:-}" ] || export WINEPREFIX=$work/prefix
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Wine draws through the display driver of the prefix's running session, chosen by whichever
# program started it: a session started without a display (the console tests) draws nothing. So
# this test starts once that session has ended, in a session of its own (ctest runs it alone).
wineserver -w

# shellcheck source=../scripts/window_manager.sh
source "$(dirname "$0")/../scripts/window_manager.sh"
start_window_manager || exit 1
pids+=($window_manager)

cd "$work" || exit 1
probe() { wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
tool() { wine "$tool_exe" "$@" >/dev/null 2>"$work/tool.err" || fail "yfs-tool $1: $(cat "$work/tool.err")"; }

# An updater of a name of its own (the instance lock and title are the file name's) carrying a
# firmware 1.08 for the simulated drive, which holds 1.07: two banks of an MTK3 drive.
tool make-image -o old.bin --size 0x20000 --seed 7 \
  --model "YOVA    DVD-RW YD-1608  " --revision 1.07 --vendor-info 050728 --hw-block A3
tool make-image -o firmware.bin --size 0x20000 \
  --model "YOVA    DVD-RW YD-1608  " --revision 1.08 --vendor-info 051201 --hw-block A3
dd if=/dev/zero of=firmware.bin bs=256 seek=$((0x1FD00 / 256)) count=3 conv=notrunc status=none
for i in 0 1; do
  dd if=firmware.bin of=bank$i.bin bs=65536 skip=$i count=1 status=none
  truncate -s 65534 bank$i.bin
done
tool build -o road.yfs --bank bank0.bin --bank bank1.bin --scramble --atapi-type 4 --ide-type 4 --reserve 0x1FD00,0x300
printf '[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\nVerify=1\r\n' > road.ini
cp "$updater_exe" built-updater.exe
cp "$provider" WNASPI32.DLL
tool pack built-updater.exe -o yfs-window-road.exe --yfs1 road.yfs --params road.ini
cat > wnaspi32-sim.ini <<'INI'
decline-restart=1
[drive]
address=0:0:0
vendor=YOVA
product=DVD-RW YD-1608
revision=1.07
vendor-info=050728
hardware-id=A3
flash-type=4
flash-size=0x20000
flash-reserved=0x1FD00+0x300
flash-init=old.bin
flash-file=drive0.bin
busy-ms=2000
INI

screenshot() { [ -n "${YFS_SCREENSHOT_DIR:-}" ] && import -window root "$YFS_SCREENSHOT_DIR/$1.png"; }

# 1. The window.
wine yfs-window-road.exe >first.out 2>&1 &
first=$!
pids+=($first)
wait_for has_window "$caption" || fail "no window titled \"$caption\": $(cat first.out)"
window=$(window_named "$caption")
wait_for eval 'probe log "$caption" | grep -q "will damage your drive"' || fail "the notice never shows"
tree=$(probe tree "$caption")
expected=(
  'client 386 x 441'
  'TGroupBox "Selected Source : " 0,0,386,80'
  '  ComboBox "" 16,31,353,24'
  'TPanel "" 0,80,386,113 hidden'
  'TPanel "" 0,80,386,64'
  '  Button "&Start" 57,18,92,31'
  '  Button "&Exit" 226,18,93,31'
  'ListBox "" 0,144,386,276'
  'msctls_statusbar32 "YOVA    DVD-RW YD-1608  " 0,420,386,20'
  '  msctls_progress32 "" 256,2,129,16'
)
for line in "${expected[@]}"; do
  grep -qFx -- "$line" <<<"$tree" || fail "the window has no line \"$line\"; it reads:
$tree"
done
# The framed window lies inside the 1024x768 screen.
read -r left right top bottom <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')"
eval "$(xdotool getwindowgeometry --shell "$window")"
((X - left >= 0 && Y - top >= 0 && X + WIDTH + right <= 1024 && Y + HEIGHT + bottom <= 768)) ||
  fail "the framed window (${WIDTH}x${HEIGHT} at $X,$Y, frame $left $right $top $bottom) leaves the screen"
screenshot win32-window-start
[ "$(probe ask "$caption" endsession)" = 1 ] || fail "before a run the window does not let the session end"
shot=$(mktemp --suffix .png -p "$work")
import -window root "$shot"
[ "$(identify -format '%wx%h' "$shot")" = 1024x768 ] || fail "the screenshot is not 1024x768"

# 2. Second starts. Wine hands a program's activation of a window to the window manager only for
# windows it manages itself, so what the second start did is read in the window system: the first
# window is the foreground window afterwards (it was not before), and a minimised one is shown
# restored, on the X display too.
cover() {
  xmessage -geometry 1024x768+0+0 -name "cover-$1" "cover" &
  pids+=($!)
  wait_for has_window "cover-$1" || fail "($1) no cover window"
  xdotool windowactivate "$(window_named "cover-$1")" >/dev/null 2>&1
  wait_for active_is "$(window_named "cover-$1")" || fail "($1) the cover window does not become active"
  wait_for eval '[ "$(probe foreground)" != "$caption normal" ]' || fail "($1) the window stays the foreground window"
}
second_start() {
  timeout 60 wine yfs-window-road.exe >second.out 2>&1
  local status=$?
  [ $status -eq 0 ] || fail "($1) the second instance ended with status $status: $(cat second.out)"
  kill -0 "$first" 2>/dev/null || fail "($1) the first instance is gone"
  [ "$(count_named "$caption")" -eq 1 ] || fail "($1) $(count_named "$caption") windows named \"$caption\""
  wait_for eval '[ "$(probe foreground)" = "$caption normal" ]' ||
    fail "($1) the foreground window is \"$(probe foreground)\", not the first window"
}
cover covered
second_start covered
# Minimised through the window system (Wine takes the window manager's iconify as a minimise only
# for windows with a minimise button, which this one has not).
probe minimise "$caption" || fail "the window cannot be minimised"
wait_for hidden "$window" || fail "the minimised window is still shown on the display"
second_start minimised
wait_for eval '! hidden "$window"' || fail "(minimised) the window stays minimised on the display"
# Made the active window again for what follows, as a user would.
xdotool windowactivate "$window" >/dev/null 2>&1
wait_for active_is "$window" || fail "the window cannot be made active"

# 3. Start, and every input during the run.
boxes_seen=()
note_boxes() {
  local line
  while IFS= read -r line; do
    [ -n "$line" ] && [[ " ${boxes_seen[*]-} " != *"[$line]"* ]] && boxes_seen+=("[$line]")
  done < <(probe boxes)
}
probe click "$caption" "&Start" || fail "no Start button"
wait_for eval '[ "$(probe state "$caption")" = disabled ]' || fail "the window is not locked during the run"
posted=$(probe input "$caption")
# 18 menu commands, 4 buttons (Load, Verify, Start, Exit), the selector and the close button.
[ "$posted" -eq 24 ] || fail "$posted inputs posted, not 24"
# A real click on the first menu item ("Silent"), at the left end of the menu bar.
xdotool mousemove --window "$window" 12 8 click 1
restart_question="Check: After flashing, the system must be restarted.|Click Yes to reboot your system."
# Once the warning shows, the drive is being written (the drive then works for two seconds).
wait_for eval 'probe log "$caption" | grep -q "Flashing is processing"' || fail "the flash does not begin"
during=$(probe ask "$caption" endsession)
[ "$during" = 0 ] || fail "during the flash the window answers \"$during\" to the end of the session"
for _ in $(seq 600); do
  note_boxes
  [[ " ${boxes_seen[*]-} " == *"[$restart_question]"* ]] && break
  sleep 0.1
done
[ "${boxes_seen[*]-}" = "[$restart_question]" ] || fail "the boxes of the run were: ${boxes_seen[*]-none}"
probe answer Check 7 >/dev/null || fail "the restart question cannot be answered"
wait_for eval '[ "$(probe state "$caption")" = enabled ]' || fail "the window stays locked after the run"
[ "$(probe ask "$caption" endsession)" = 1 ] || fail "after the run the window does not let the session end"
log=$(probe log "$caption")
[ "$(tail -n 1 <<<"$log")" = "All Complete!" ] || fail "the log ends otherwise:
$log"
probe selector "$caption" | grep -q '1\.08' || fail "the selector shows $(probe selector "$caption"), not the new revision"
# Each bank went to its 64 KiB of flash (the drive's reserved range at the end keeps its own).
cmp -s bank0.bin <(head -c 65534 drive0.bin) &&
  cmp -s <(head -c $((0xFD00)) bank1.bin) <(tail -c +65537 drive0.bin | head -c $((0xFD00))) ||
  fail "the drive's flash does not hold the firmware"
has_window "$caption" || fail "the window was closed during the run"
screenshot win32-window-after-flash
note_boxes
[ "${boxes_seen[*]}" = "[$restart_question]" ] || fail "input of the run showed boxes: ${boxes_seen[*]}"

# 4. The same click once the run is over runs the command.
xdotool mousemove --window "$window" 12 8 click 1
wait_for eval 'probe boxes | grep -qx "yfs-window-road: Silent now"' || fail "the click on \"Silent\" did nothing: $(probe boxes)"
probe answer yfs-window-road 1 >/dev/null
# The window is active again once the box has gone (before anything else is made active).
wait_for eval '[ -z "$(probe boxes)" ]' || fail "the box stays: $(probe boxes)"
wait_for active_is "$window" || fail "the window is not active after its box"

# 5. The second bank write never completes: the transport waits for it (up to a minute), and the
# window goes on answering meanwhile. The drive starts again from its old firmware.
kill "$first" 2>/dev/null
wait "$first" 2>/dev/null
wait_for eval '! has_window "$caption"' || fail "the first window does not go"
rm -f drive0.bin
sed -i -e '1i trace=requests.txt' -e 's/^busy-ms=2000$/busy-ms=2000\nnever-complete=5A.A0:2/' wnaspi32-sim.ini
wine yfs-window-road.exe >hung.out 2>&1 &
hung=$!
pids+=($hung)
wait_for has_window "$caption" || fail "no window for the hung run: $(cat hung.out)"
wait_for eval 'probe log "$caption" | grep -q "will damage your drive"' || fail "the notice never shows (hung run)"
probe click "$caption" "&Start" || fail "no Start button (hung run)"
bank_writes() { grep -c 'cdb 5A .. .. 59 4F A0' requests.txt 2>/dev/null; }
wait_for eval '[ "$(bank_writes)" -ge 2 ]' || fail "the second bank write never reaches the drive"
# Longer than the five seconds after which the system takes a silent window for a hung one.
sleep 6
answer=$(probe ask "$caption" null)
[ "$answer" = 0 ] || fail "during the hung command the window does not answer the system: $answer"
during=$(probe ask "$caption" endsession)
[ "$during" = 0 ] || fail "during the hung command the window answers \"$during\" to the end of the session"
probe input "$caption" >/dev/null
xdotool mousemove --window "$(window_named "$caption")" 12 8 click 1
sleep 1
screenshot win32-window-hung-command
[ -z "$(probe boxes)" ] || fail "input during the hung command reached a handler: $(probe boxes)"
[ "$(bank_writes)" -eq 2 ] || fail "the hung command did not stay the last: $(bank_writes) bank writes"
has_window "$caption" || fail "the window was closed during the hung command"

echo "the window opened as laid out, flashed the drive with every input of the run ignored, and came to the front on a second start; it refused the end of the session while writing and kept answering through a hung command"
