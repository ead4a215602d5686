#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keeps the folders' dependencies pointing one way: every project include in src/ must name a
# folder that the including folder may depend on, and <windows.h> stays inside the Windows layers.
# Prints each include that breaks a rule and exits 1; exits 0 when there is none.
# Usage: check-includes.sh [SRC_DIR]   (default: src/ beside this script's folder)
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

# What each folder may include, besides itself. ui/qt and ui/win32 are the window backends: only
# app and main may reach them. sim may include drive's request blocks and platform's clock and
# pass-through interfaces, nothing else of drive.
allowed_for() {
  case "$1" in
    config)          echo "platform" ;;
    firmware)        echo "config" ;;
    platform)        echo "" ;;
    platform/*)      echo "platform" ;;
    ui)              echo "" ;;
    ui/*)            echo "ui platform" ;;
    drive)           echo "platform ui" ;;
    flash)           echo "config firmware platform ui drive" ;;
    sim|sim/*)       echo "sim platform drive/aspi.h" ;;
    app)             echo "config firmware platform ui ui/qt ui/win32 drive flash" ;;
    main|main/*)     echo "config firmware platform ui ui/qt ui/win32 drive flash app sim main" ;;
    *)               echo "?" ;;
  esac
}

# The folder a source file belongs to for these rules: a backend or platform folder counts on its
# own (ui/qt, platform/linux), the rest by its top folder.
folder_of() {
  local rel=$1
  case "$rel" in
    ui/*/*|platform/*/*) echo "${rel%/*}" ;;
    */*)                 echo "${rel%%/*}" ;;
    *)                   echo "." ;;
  esac
}

# True when INCLUDED (a path below src/) is one that FOLDER may include.
permitted() {
  local folder=$1 included=$2 allowed entry top
  # A folder may include its own files (sim and main their subfolders' too), and a backend or
  # platform implementation its parent's.
  [ "${included%/*}" = "$folder" ] && return 0
  [[ ( "$folder" == sim || "$folder" == main ) && "$included" == "$folder/"* ]] && return 0
  [[ "$folder" == */* && "$included" == "${folder%%/*}/"* && "$included" != "${folder%%/*}"/*/* ]] && return 0
  allowed=$(allowed_for "$folder")
  [ "$allowed" = "?" ] && return 1
  for entry in $allowed; do
    if [[ "$entry" == *.h ]]; then
      [ "$included" = "$entry" ] && return 0
    else
      # "ui" grants ui/x.h but not ui/qt/x.h; "ui/qt" grants ui/qt/x.h.
      top=${included%/*}
      [ "$top" = "$entry" ] && return 0
    fi
  done
  return 1
}

status=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  folder=$(folder_of "$rel")
  while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      included=${BASH_REMATCH[1]}
      # Includes without a folder are the file's neighbours.
      [[ "$included" != */* ]] && continue
      if ! permitted "$folder" "$included"; then
        echo "$rel:$number: $folder may not include \"$included\""
        status=1
      fi
    elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<[Ww]indows\.h\> ]]; then
      case "$folder" in
        platform/windows|ui/win32) ;;
        *) echo "$rel:$number: <windows.h> belongs in platform/windows or ui/win32 only"; status=1 ;;
      esac
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

# Code that differs by system lives in the platform and window layers: no other folder asks for
# _WIN32, but for the export macro of the provider plug-in.
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  case "$rel" in
    platform/*|ui/*|sim/wnaspi32_plugin.cpp) continue ;;
  esac
  while IFS= read -r line; do
    echo "$rel:${line%%:*}: _WIN32 belongs in platform/ or ui/ only"
    status=1
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*(if|elif|ifdef|ifndef)\b.*\b_WIN32\b' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

[ "$status" -eq 0 ] && echo "includes: every folder depends only on the folders below it"
exit "$status"
