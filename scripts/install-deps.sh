#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package the build, the tests and the demo need.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  qt6-base-dev xvfb xauth x11-utils openbox xdotool
  # The Windows executables: MinGW-w64 (its POSIX thread model, for std::thread), GoogleTest's
  # sources to build with it, and Wine to run the 64-bit tests.
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine wine64
  # The Windows window's tests under Wine: screenshots of the virtual display.
  imagemagick
  # The release packages: the manual pages (scdoc), the Debian package's dependencies
  # (dpkg-shlibdeps) and its checks, the Windows zips.
  scdoc dpkg-dev lintian desktop-file-utils zip
)
# The small Linux guest with QEMU's emulated drives, for the drive tests (without extras); its
# kernel is fetched with apt-get download by tests/vm/vm.sh, never installed.
vm_packages=(qemu-system-x86 busybox-static sg3-utils cpio xz-utils)

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
main_missing=$(missing "${packages[@]}")
vm_missing=$(missing "${vm_packages[@]}")
[ -z "$main_missing$vm_missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
[ -z "$main_missing" ] || $sudo apt-get install -y -qq $main_missing
# shellcheck disable=SC2086
[ -z "$vm_missing" ] || $sudo apt-get install -y -qq --no-install-recommends $vm_missing
