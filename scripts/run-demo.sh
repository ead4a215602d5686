#!/usr/bin/env bash
# Builds the updater and the maker's tool, packages a demo updater and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target yfs-updater yfs-tool
bin=build/release/src
demo=demo
mkdir -p "$demo"
"$bin/yfs-tool" defaults "$demo/default-parameters.ini"
cp "$bin/yfs-updater" "$demo/yfs-updater"
echo "== the demo updater ($demo/yfs-updater) starts with:"
"$demo/yfs-updater" --settings | head -12
echo "   ..."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "== no display: open the window on a virtual one with"
  echo "   xvfb-run -a $demo/yfs-updater"
  echo "   or with QT_QPA_PLATFORM=offscreen $demo/yfs-updater (drawn, not shown)"
  exit 0
fi
exec "$demo/yfs-updater"
