#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages against the programs' own help: every switch that a --help lists (the
# updater's, its console's, the tool's and each of its commands') appears in the page, and each
# of the tool's commands has its own entry.
# Usage: man_pages_test.sh UPDATER TOOL YFS-UPDATER.1 YFS-TOOL.1
set -uo pipefail
updater=$1
tool=$2
updater_page=$3
tool_page=$4
failures=0

# The page as a reader sees it: roff's escaped hyphens and font changes undone.
text_of() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$1"; }
# The switches a help text names: -x and --long, each a word of its own.
switches_of() { grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[^-]*//' | sort -u; }
# The tool's commands: the first word of each line of its help's "Subcommands:" list.
commands_of() { awk '/^Subcommands:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }'; }

# check PAGE WHAT SWITCH...: each switch stands in the page as a word of its own.
check() {
  local page=$1 what=$2 text sw
  shift 2
  text=$(text_of "$page")
  for sw in "$@"; do
    if ! grep -qE -- "(^|[^A-Za-z0-9-])${sw}([^A-Za-z0-9-]|\$)" <<<"$text"; then
      echo "FAIL: ${page##*/} does not name $sw, which $what lists"
      failures=$((failures + 1))
    fi
  done
}

# Too few switches would mean a help text that could not be read: the check must not pass on nothing.
expect_at_least() {
  if [ "$1" -lt "$2" ]; then echo "FAIL: only $1 $3 found in the help"; failures=$((failures + 1)); fi
}

mapfile -t top < <("$updater" --help | switches_of)
expect_at_least "${#top[@]}" 6 "switches of yfs-updater --help"
check "$updater_page" "yfs-updater --help" "${top[@]}"

mapfile -t console < <("$updater" --console --help | switches_of)
expect_at_least "${#console[@]}" 20 "switches of yfs-updater --console --help"
check "$updater_page" "yfs-updater --console --help" "${console[@]}"

mapfile -t tool_switches < <("$tool" --help | switches_of)
check "$tool_page" "yfs-tool --help" "${tool_switches[@]}"
mapfile -t commands < <("$tool" --help | commands_of)
expect_at_least "${#commands[@]}" 9 "commands of yfs-tool --help"
for command in "${commands[@]}"; do
  # An entry of the COMMANDS list: a paragraph that opens with the command's name in bold.
  if ! grep -qE "^\\\\fB${command}\\\\fR( |\$)" "$tool_page"; then
    echo "FAIL: yfs-tool.1 has no entry for the command $command"
    failures=$((failures + 1))
  fi
  mapfile -t sub < <("$tool" "$command" --help | switches_of)
  check "$tool_page" "yfs-tool $command --help" "${sub[@]}"
done

[ "$failures" -eq 0 ] && echo "man pages: every switch and command of the help is in its page"
[ "$failures" -eq 0 ]
