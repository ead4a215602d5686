#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the in-process window tests under Wine on this X display. Wine draws through the display
# driver of the prefix's running session, chosen by whichever program started it: a session
# started by a program without a display (the console tests) draws nothing. So the tests start
# once that session has ended, in a session of their own (ctest runs them alone).
# Usage: win32_window_tests.sh TESTS   (run inside xvfb-run with a window manager)
set -u
wineserver -w
exec wine "$1"
