#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Under a virtual X display with a window manager: a second start of the updater brings what the
# first one shows to the front, and ends by itself without a window of its own:
#   1. the first window, covered by another window, is raised and made the active window;
#   2. the first window, minimised, is restored and made the active window;
#   3. a first instance still starting, showing its start-up error box, gets that box raised.
# The window asks for no minimise or maximise button.
# Usage: two_instances.sh UPDATER SIM_PROVIDER   (run inside xvfb-run; needs openbox, xdotool)
set -u
caption="Yova Flash YFS3 Utility v5.04f 2005/07/28"
for tool in openbox xdotool xprop xmessage; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
# A copy of the updater with one simulated drive beside it, so it opens ready in file mode.
cp "$1" "$runtime/yfs-updater"
cp "$2" "$runtime/WNASPI32.DLL"
drive='[drive]\naddress=0:0:0\nvendor=YOVA\nproduct=DVD-RW YD-1608\nrevision=1.07\ndisc=1\n'
updater=$runtime/yfs-updater
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$runtime"
}
trap cleanup EXIT

# shellcheck source=../scripts/window_manager.sh
source "$(dirname "$0")/../scripts/window_manager.sh"
start_window_manager || exit 1
pids+=($window_manager)

# Puts an unrelated window over the whole screen (one for the whole test) and makes it the active
# window.
cover_id=""
cover() {
  if [ -z "$cover_id" ]; then
    xmessage -geometry 1024x768+0+0 -name cover "cover" &
    pids+=($!)
    wait_for has_window cover || { echo "FAIL ($1): no cover window"; exit 1; }
    cover_id=$(window_named cover)
  fi
  xdotool windowactivate "$cover_id" >/dev/null 2>&1
  wait_for active_is "$cover_id" || { echo "FAIL ($1): the cover window does not become active"; exit 1; }
  [ "$(top_window)" = "$cover_id" ] || { echo "FAIL ($1): the cover window is not on top"; exit 1; }
}

# Starts the second instance and checks it ends by itself with success.
second_start() {
  timeout 20 "$updater" 2>"$runtime/second.err"
  local status=$?
  [ $status -eq 0 ] || { echo "FAIL ($1): the second instance ended with status $status: $(cat "$runtime/second.err")"; exit 1; }
}

# Checks that the window `id` named `name` is on top, active and shown, and that it is the only one.
expect_front() {
  local what=$1 id=$2 name=$3
  wait_for active_is "$id" || { echo "FAIL ($what): the active window is $(xdotool getactivewindow getwindowname 2>/dev/null), not \"$name\""; exit 1; }
  [ "$(top_window)" = "$id" ] || { echo "FAIL ($what): \"$name\" is not on top of the stacking order"; exit 1; }
  ! hidden "$id" || { echo "FAIL ($what): \"$name\" is still minimised"; exit 1; }
  [ "$(count_named "$name")" -eq 1 ] || { echo "FAIL ($what): $(count_named "$name") windows named \"$name\""; exit 1; }
}

# 1 and 2: a first instance with its window open.
printf "$drive" > "$runtime/wnaspi32-sim.ini"
"$updater" 2>"$runtime/first.err" &
first=$!
pids+=($first)
wait_for has_window "$caption" ||
  { echo "FAIL: the first instance shows no window titled \"$caption\": $(cat "$runtime/first.err")"; exit 1; }
window=$(window_named "$caption")
# A single border with only the system menu: the window asks for a title, a border and the system
# menu, and for neither a minimise nor a maximise button or function (Motif hints).
read -r _ functions decorations _ <<<"$(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //; s/,/ /g')"
(( (decorations & 0x18) == 0x18 && (decorations & 0x60) == 0 && (functions & 0x18) == 0 )) ||
  { echo "FAIL: the window asks for decorations $decorations, functions $functions"; exit 1; }

cover covered
second_start covered
kill -0 "$first" 2>/dev/null || { echo "FAIL: the first instance is gone"; exit 1; }
expect_front covered "$window" "$caption"

xdotool windowminimize --sync "$window" >/dev/null 2>&1
wait_for hidden "$window" || { echo "FAIL: the first window cannot be minimised"; exit 1; }
second_start minimised
expect_front minimised "$window" "$caption"
kill "$first"
wait "$first" 2>/dev/null

# 3: a first instance without drives stops at its start-up error box, before any window.
rm "$runtime/wnaspi32-sim.ini"
"$updater" 2>"$runtime/first.err" &
first=$!
pids+=($first)
wait_for has_window Error ||
  { echo "FAIL: the first instance shows no start-up box titled \"Error\": $(cat "$runtime/first.err")"; exit 1; }
box=$(window_named Error)
cover "start-up box"
second_start "start-up box"
expect_front "start-up box" "$box" Error

echo "a second start raised the covered window, restored the minimised one and raised the start-up box"
