#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows executables with MinGW-w64: the 64-bit build with its tests, run under Wine
# in one Wine prefix made once in the build tree (ctest's first test makes it), and the 32-bit
# build (the one a user gets) up to its executables, whose compile-time layout checks hold the
# request blocks to the published offsets; then the release zips (scripts/package-windows.sh).
# Prints how long each part took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
start=$SECONDS
cmake --preset windows >/dev/null
cmake --build --preset windows
built=$SECONDS
export WINEPREFIX="$PWD/build/windows/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="wnaspi32=n"
ctest --preset windows -j2
tested=$SECONDS
cmake --preset windows-32 >/dev/null
cmake --build --preset windows-32 --target yfs-updater yfs-tool wnaspi32_sim
zipped=$SECONDS
# The release zips, from the two builds above.
bash scripts/package-windows.sh
echo "windows: built in $((built - start)) s, tested under Wine in $((tested - built)) s;" \
     "windows-32: built in $((zipped - tested)) s; zips in $((SECONDS - zipped)) s"
