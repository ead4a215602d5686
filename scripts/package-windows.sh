#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Windows zips in build/packages/ from the builds scripts/windows-tests.sh makes (built
# here when missing): yfs-updater-VERSION-windows-x86.zip from the 32-bit executables (the ones
# for users) and yfs-updater-VERSION-windows-x64.zip from the 64-bit ones. Each holds one folder
# with yfs-updater.exe, yfs-tool.exe (stripped), README.txt and LICENSE, with CR LF line ends.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -nE 's/^project\(yfs-updater VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
out=$PWD/build/packages
mkdir -p "$out"

# preset | zip suffix | strip
for row in "windows-32|x86|i686-w64-mingw32-strip" "windows|x64|x86_64-w64-mingw32-strip"; do
  IFS='|' read -r preset arch strip <<<"$row"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target yfs-updater yfs-tool
  name=yfs-updater-$version-windows-$arch
  stage=build/$preset/zip/$name
  rm -rf "build/$preset/zip" "$out/$name.zip"
  mkdir -p "$stage"
  for exe in yfs-updater.exe yfs-tool.exe; do "$strip" -o "$stage/$exe" "build/$preset/src/$exe"; done
  sed "s/@VERSION@/$version/g; s/\$/\r/" packaging/windows/README.txt > "$stage/README.txt"
  sed 's/$/\r/' LICENSE > "$stage/LICENSE"
  (cd "build/$preset/zip" && zip -q -X -r "$out/$name.zip" "$name")
  echo "$out/$name.zip"
done
