#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The include check: the real tree passes, and each upward include (or _WIN32 outside the
# platform and window layers) in a small planted tree is named, while what the layering allows
# passes.
set -uo pipefail
check=$1
src=$2
failures=0

if ! out=$(bash "$check" "$src"); then
  echo "FAIL: the source tree breaks the layering:"; echo "$out"; failures=$((failures + 1))
fi

tree=$(mktemp -d); trap 'rm -rf "$tree"' EXIT
# folder/file | include line | expected: ok or refused
cases=(
  'config/a.cpp|#include "firmware/yfs_container.h"|refused'
  'firmware/a.cpp|#include "config/bytes.h"|ok'
  'firmware/a.cpp|#include "drive/aspi.h"|refused'
  'platform/a.h|#include "drive/sense_data.h"|refused'
  'platform/linux/a.cpp|#include "platform/clock.h"|ok'
  'platform/linux/a.cpp|#include "drive/aspi.h"|refused'
  'ui/a.cpp|#include "ui/qt/qt_application.h"|refused'
  'ui/qt/a.cpp|#include "platform/clock.h"|ok'
  'drive/a.cpp|#include "ui/controls.h"|ok'
  'drive/a.cpp|#include "flash/verify.h"|refused'
  'flash/a.cpp|#include "drive/atapi_transport.h"|ok'
  'flash/a.cpp|#include "app/main_form.h"|refused'
  'flash/a.cpp|#include "ui/qt/qt_application.h"|refused'
  'sim/a.cpp|#include "drive/aspi.h"|ok'
  'sim/flash/a.cpp|#include "drive/atapi_transport.h"|refused'
  'sim/a.cpp|#include "flash/mtk_commands.h"|refused'
  'app/a.cpp|#include "ui/qt/qt_application.h"|ok'
  'app/a.cpp|#include "main/console/console_run.h"|refused'
  'main/console/a.cpp|#include "app/main_form.h"|ok'
  'drive/a.cpp|#include <windows.h>|refused'
  'platform/windows/a.cpp|#include <windows.h>|ok'
  # Code that differs by system: _WIN32 asked for in the platform and window layers only.
  'firmware/a.cpp|#if defined(_WIN32)|refused'
  'app/a.h|#ifdef _WIN32|refused'
  'main/a.cpp|  #  elif !defined(_WIN32)|refused'
  'platform/a.cpp|#if defined(_WIN32)|ok'
  'ui/win32/a.cpp|#ifndef _WIN32|ok'
  'sim/wnaspi32_plugin.cpp|#if defined(_WIN32)|ok'
  'sim/a.cpp|#if defined(_WIN32)|refused'
  'drive/a.cpp|// not on _WIN32|ok'
)
for row in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$row"
  rm -rf "${tree:?}"/*; mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$line" > "$tree/$file"
  if bash "$check" "$tree" >/dev/null; then got=ok; else got=refused; fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $file with $line: $got, expected $expected"; failures=$((failures + 1))
  fi
done
echo "$(( ${#cases[@]} + 1 - failures )) passed, $failures failed"
[ "$failures" -eq 0 ]
