#!/usr/bin/env bash
# The updater's main job on its built-in default: builds, makes a demo firmware whose identity
# fits one simulated drive, packs it into a copy of the updater, puts the simulated drives beside
# that copy, and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target yfs-updater yfs-tool wnaspi32_sim
bin=build/release/src
demo=demo
rm -rf "$demo"
mkdir -p "$demo/work"

# A 1 MiB firmware for an MTK3 drive "YOVA DVD-RW YD-1608" with hardware ID A3, stored scrambled.
"$bin/yfs-tool" make-image -o "$demo/work/firmware.bin" --size 0x100000 \
  --model "YOVA    DVD-RW YD-1608  " --revision 1.08 --vendor-info 051201 --hw-block A3
"$bin/yfs-tool" build -o "$demo/work/demo.yfs" --image "$demo/work/firmware.bin" --scramble \
  --atapi-type 4 --ide-type 4 --reserve 0x1FD00,0x300
printf '[Main]\r\nUpdater=1\r\nProgramName=Yova Demo Updater\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\n' \
  > "$demo/work/demo.ini"
"$bin/yfs-tool" pack "$bin/yfs-updater" -o "$demo/yfs-updater" --yfs1 "$demo/work/demo.yfs" \
  --params "$demo/work/demo.ini"

# Three simulated drives: the one the firmware fits, another model, and a drive of another maker.
cp "$bin/sim-provider/WNASPI32.DLL" "$demo/"
cat > "$demo/wnaspi32-sim.ini" <<'INI'
[drive]
address=0:0:0
vendor=YOVA
product=DVD-RW YD-1608
revision=1.07
vendor-info=050728
hardware-id=A3
disc=1
[drive]
address=0:1:0
vendor=YOVA
product=CD-RW YC-5232
revision=2.10
vendor-info=040915
hardware-id=C1
[drive]
address=1:0:0
vendor=PIONEER
product=DVD-RW  DVR-110D
revision=1.41
INI

echo "== $demo/yfs-updater starts with:"
"$bin/yfs-tool" info "$demo/work/demo.yfs" | sed -n '1,3p;5,6p;14,17p'
"$demo/yfs-updater" --startup
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "== no display: open the window on a virtual one with"
  echo "   xvfb-run -a $demo/yfs-updater"
  exit 0
fi
exec "$demo/yfs-updater"
