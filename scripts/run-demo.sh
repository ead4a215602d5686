#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The updater's main job on its built-in default: builds, makes a demo firmware (1.08) for a drive
# that holds an older one (1.07), packs it into a copy of the updater, puts simulated drives
# beside that copy, and runs the update: in the window when there is a display, otherwise
# headless with --console -y. The simulated drive really flashes: its flash is the file
# demo/drive0.bin, and afterwards it reports the new revision.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target yfs-updater yfs-tool wnaspi32_sim
bin=build/release/src
demo=demo
rm -rf "$demo"
mkdir -p "$demo/work"
tool=("$bin/yfs-tool")

# The drive's old firmware and the new one: 1 MiB for an MTK3 drive "YOVA DVD-RW YD-1608" with
# hardware ID A3. The MTK write command carries at most 65 534 bytes, so the new firmware is
# stored as sixteen banks of 65 534 bytes, one per 64 KiB of flash.
"${tool[@]}" make-image -o "$demo/work/old.bin" --size 0x100000 --seed 7 \
  --model "YOVA    DVD-RW YD-1608  " --revision 1.07 --vendor-info 050728 --hw-block A3
"${tool[@]}" make-image -o "$demo/work/firmware.bin" --size 0x100000 \
  --model "YOVA    DVD-RW YD-1608  " --revision 1.08 --vendor-info 051201 --hw-block A3
# The reserved range (the drive's calibration) is blank in the firmware, as a maker ships it.
dd if=/dev/zero of="$demo/work/firmware.bin" bs=256 seek=$((0x1FD00 / 256)) count=3 conv=notrunc status=none
banks=()
for i in $(seq 0 15); do
  dd if="$demo/work/firmware.bin" of="$demo/work/bank$i.bin" bs=65536 skip="$i" count=1 status=none
  truncate -s 65534 "$demo/work/bank$i.bin"
  banks+=(--bank "$demo/work/bank$i.bin")
done
"${tool[@]}" build -o "$demo/work/demo.yfs" "${banks[@]}" --scramble \
  --atapi-type 4 --ide-type 4 --reserve 0x1FD00,0x300
printf '[Main]\r\nUpdater=1\r\nProgramName=Yova Demo Updater\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\nVerify=1\r\n' \
  > "$demo/work/demo.ini"
"${tool[@]}" pack "$bin/yfs-updater" -o "$demo/yfs-updater" --yfs1 "$demo/work/demo.yfs" \
  --params "$demo/work/demo.ini"

# Three simulated drives: the one the firmware fits (it flashes, into demo/drive0.bin), another
# model, and a drive of another maker. The provider tells the updater that its drives are
# simulated, so the demo never restarts the computer.
cp "$bin/sim-provider/WNASPI32.DLL" "$demo/"
cp "$bin/yfs-tool" "$demo/"
cat > "$demo/wnaspi32-sim.ini" <<'INI'
decline-restart=1
[drive]
address=0:0:0
vendor=YOVA
product=DVD-RW YD-1608
revision=1.07
vendor-info=050728
hardware-id=A3
disc=1
take-disc=1
flash-type=4
flash-size=0x100000
flash-reserved=0x1FD00+0x300
flash-init=work/old.bin
flash-file=drive0.bin
busy-ms=4000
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

echo "== the drives before the update:"
"$demo/yfs-tool" drives
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "== no display: the same updater, headless (yfs-updater --console -y):"
  status=0
  "$demo/yfs-updater" --console -y || status=$?
  echo "== the drives after the update:"
  "$demo/yfs-tool" drives
  echo "== (to see the window: xvfb-run -a $demo/yfs-updater, then press Start)"
  exit "$status"
fi
echo "== the window opens ready to flash: press Start, answer OK to take the disc out, and No"
echo "   (or Yes: the demo does not restart) when it asks to restart. Then: $demo/yfs-tool drives"
exec "$demo/yfs-updater"
