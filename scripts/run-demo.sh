#!/usr/bin/env bash
# Builds the updater and the maker's tool, packages a demo updater and shows what it starts with.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target yfs-updater yfs-tool
bin=build/release/src
demo=demo
mkdir -p "$demo"
"$bin/yfs-tool" defaults "$demo/default-parameters.ini"
printf '[Main]\r\nUpdater=1\r\nProgramName=Yova Demo Updater\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\n' \
  > "$demo/demo-parameters.ini"
"$bin/yfs-tool" pack "$bin/yfs-updater" -o "$demo/yfs-updater" --params "$demo/demo-parameters.ini"
echo "== the unpackaged updater starts with the built-in settings:"
"$bin/yfs-updater" --version
"$bin/yfs-updater" --settings | head -5
echo "== the packaged demo updater ($demo/yfs-updater) starts with:"
"$demo/yfs-updater" --settings
