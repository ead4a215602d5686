#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release packages in build/packages/: the Debian package yfs-updater_VERSION_amd64.deb
# (from the release build, with CPack), checked by lintian (no error allowed) and
# desktop-file-validate, and the two Windows zips (scripts/package-windows.sh). Builds only what
# is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
out=build/packages
mkdir -p "$out"

cmake --preset release >/dev/null
cmake --build --preset release --target yfs-updater yfs-tool wnaspi32_sim man_pages package_files
rm -rf build/release/cpack
cpack --config build/release/CPackConfig.cmake -B "$PWD/build/release/cpack" >/dev/null
deb=$(find build/release/cpack -maxdepth 1 -name 'yfs-updater_*_amd64.deb')
cp "$deb" "$out/"
deb="$out/${deb##*/}"

desktop-file-validate packaging/yfs-updater.desktop
echo "== lintian $deb"
lintian --fail-on error --info "$deb"
echo "== $deb:"
dpkg-deb --field "$deb" Package Version Depends
dpkg-deb --contents "$deb" | awk '{ print $1, $6 }'

bash scripts/package-windows.sh
ls -l "$out"
