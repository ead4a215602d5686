#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on this X display with a window manager, as windows are seen by users: openbox
# started first and waited for, stopped after. The command's exit status.
# Usage: with_window_manager.sh COMMAND [ARGUMENTS...]   (run inside xvfb-run)
set -u
command -v openbox >/dev/null || { echo "FAIL: openbox is missing (scripts/install-deps.sh installs it)"; exit 1; }
# shellcheck source=window_manager.sh
source "$(dirname "$0")/window_manager.sh"
start_window_manager || exit 1
trap 'kill "$window_manager" 2>/dev/null' EXIT
"$@"
