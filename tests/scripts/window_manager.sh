# SPDX-License-Identifier: MIT
# Sourced by the window tests that run inside xvfb-run: starts openbox on this display and waits
# until it manages windows. A window mapped before that is never managed (no frame, no raising).
# Defines wait_for, the helpers that find and inspect windows, and start_window_manager, which
# sets window_manager to openbox's process id.

# Polls, in short steps and for at most thirty seconds (a loaded machine starts slowly), until the
# command succeeds.
wait_for() {
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  return 1
}

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_named "$1")" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# The window on top of the window manager's stacking order.
top_window() { xprop -root _NET_CLIENT_LIST_STACKING | awk -F', ' '{print $NF}' | xargs printf '%d\n'; }
hidden() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
count_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }

# The window manager is ready once it has announced itself on this display: xprop succeeds even
# when the property is missing, and other displays on the machine may run an openbox of their own,
# so neither its exit status nor pgrep says so.
wm_ready() {
  kill -0 "$window_manager" 2>/dev/null && xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  window_manager=$!
  wait_for wm_ready || { echo "FAIL: the window manager does not start"; return 1; }
}
