#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows executables end to end under Wine: the maker's tool packs an updater for an MTK3
# drive and one for a CVT drive, each packed updater flashes its simulated drive through the
# WNASPI32.DLL beside it with --console -y and exits 0, yfs-tool.exe drives then shows the new
# revision, pack writes over an existing output, and a second console instance is refused while
# the first flashes. Sleeps are real here (no preloaded clock under Wine): about a minute, most of
# it the CVT procedure's own 20-second pause.
# Usage: road_test.sh YFS_UPDATER_EXE YFS_TOOL_EXE WNASPI32_DLL
# WINEPREFIX (made already), WINEDLLOVERRIDES=wnaspi32=n and WINEDEBUG come from the caller.
set -euo pipefail
updater=$(realpath "$1")
tool=$(realpath "$2")
provider=$(realpath "$3")
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
# Wine writes CR LF to a pipe; the checks read lines.
run() { wine "$@" | tr -d '\r'; }

# Every path the programs see is relative: CLI11 on Windows takes "/x" for an option.
mkdir app
cp "$updater" built-updater.exe
updater=built-updater.exe
cp "$tool" app/yfs-tool.exe
cp "$provider" app/WNASPI32.DLL
model="YOVA    DVD-RW YD-1608  "

# MTK3: 256 KiB as four banks of 65 534 bytes (the MTK write command carries no more), the
# reserved range blank as a maker ships it.
run app/yfs-tool.exe make-image -o app/old.bin --size 0x40000 --seed 7 --model "$model" --revision 1.07 \
  --vendor-info 050728 --hw-block A3 >/dev/null
run app/yfs-tool.exe make-image -o new.bin --size 0x40000 --model "$model" --revision 1.08 \
  --vendor-info 051201 --hw-block A3 >/dev/null
dd if=/dev/zero of=new.bin bs=256 seek=$((0x1FD00 / 256)) count=3 conv=notrunc status=none
banks=()
for i in 0 1 2 3; do
  dd if=new.bin of="bank$i.bin" bs=65536 skip="$i" count=1 status=none
  truncate -s 65534 "bank$i.bin"
  banks+=(--bank "bank$i.bin")
done
run app/yfs-tool.exe build -o mtk3.yfs "${banks[@]}" --scramble --atapi-type 4 --ide-type 4 \
  --reserve 0x1FD00,0x300 >/dev/null
printf '[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\nVerify=1\r\n' > settings.ini

# pack writes its output, and writes over it again (the same-file check must not take two files
# for one where the system reports no inode numbers).
run app/yfs-tool.exe pack "$updater" -o app/yfs-updater.exe --yfs1 mtk3.yfs --params settings.ini >/dev/null ||
  fail "pack"
run app/yfs-tool.exe pack "$updater" -o app/yfs-updater.exe --yfs1 mtk3.yfs --params settings.ini >/dev/null ||
  fail "pack onto an existing output"
# ... but never over its own input.
if run app/yfs-tool.exe pack app/yfs-updater.exe -o app/yfs-updater.exe --params settings.ini >/dev/null 2>&1; then
  fail "pack onto its own input was not refused"
fi

# The simulated provider's text: one MTK3 drive at 1.07 whose flash starts from INIT and lives in
# FILE, busy BUSY ms after each write; PROVIDER holds further provider lines.
# Usage: sim_ini INIT FILE BUSY [PROVIDER] > wnaspi32-sim.ini
sim_ini() {
  cat <<INI
decline-restart=1
${4-}[drive]
address=0:0:0
vendor=YOVA
product=DVD-RW YD-1608
revision=1.07
vendor-info=050728
hardware-id=A3
disc=0
flash-type=4
flash-size=0x40000
flash-reserved=0x1FD00+0x300
flash-init=$1
flash-file=$2
busy-ms=$3
INI
}

sim_ini old.bin drive0.bin 4000 > app/wnaspi32-sim.ini
run app/yfs-tool.exe drives | grep -q "1\.07" || fail "the drive does not start at 1.07"

# The flash, and meanwhile (the drive is busy for four seconds after the download) a second
# console instance of the same updater, which is refused.
# Straight to the file, unbuffered by any pipe, so its lines can be watched as they come.
(wine app/yfs-updater.exe --console -y > first.out 2>&1; echo $? > first.status) &
for _ in $(seq 1 150); do grep -q "Flashing is processing" first.out 2>/dev/null && break; sleep 0.2; done
grep -q "Flashing is processing" first.out || fail "the first instance did not begin to flash: $(cat first.out)"
set +e
second=$(run app/yfs-updater.exe --console -y 2>&1)
second_status=$?
set -e
wait
[ "$second_status" -ne 0 ] || fail "the second instance ran: $second"
grep -q "another instance" <<<"$second" || fail "the second instance did not say why: $second"
grep -q "^outcome: not run" <<<"$second" || fail "the second instance did not say it did not run: $second"
echo "second instance refused (exit $second_status): $(grep -m1 "another instance" <<<"$second")"

out=$(tr -d '\r' < first.out)
[ "$(cat first.status)" = 0 ] || fail "MTK3 update: $out"
grep -q "outcome: complete" <<<"$out" || fail "MTK3 update did not complete: $out"
grep -q "log: Verification finished" <<<"$out" || fail "MTK3 update was not verified: $out"
# The first bank as carried (its last two bytes are not: the write command carries 65 534).
cmp -s -n 65534 app/drive0.bin new.bin || fail "the MTK3 flash does not hold the image"
drives=$(run app/yfs-tool.exe drives)
grep -q "1\.08" <<<"$drives" || fail "yfs-tool drives does not show 1.08 after the MTK3 update: $drives"
echo "MTK3: flashed, verified, yfs-tool drives shows 1.08"

# CVT: sixteen 16 KiB blocks behind the identification text.
run app/yfs-tool.exe make-image -o cvt.bin --size 0x40000 --model "$model" --revision 1.08 \
  --vendor-info 051201 --hw-block A3 >/dev/null
run app/yfs-tool.exe make-image -o app/old.bin --size 0x40000 --seed 9 --model "$model" --revision 1.07 \
  --vendor-info 050728 --hw-block A3 >/dev/null
run app/yfs-tool.exe build-cvt -o new.cvt --ident "Philips CDD5301" --data cvt.bin --first-word 0x1234 \
  --second-word 0x5678 >/dev/null
run app/yfs-tool.exe pack "$updater" -o app/yfs-updater.exe --cvt new.cvt --params settings.ini >/dev/null ||
  fail "pack of the CVT updater"
sed -i -e 's/^flash-type=4$/flash-type=cvt/' -e 's/^flash-file=drive0.bin$/flash-file=drive1.bin/' \
  app/wnaspi32-sim.ini
out=$(run app/yfs-updater.exe --console -y 2>&1) || fail "CVT update: $out"
grep -q "outcome: complete" <<<"$out" || fail "CVT update did not complete: $out"
# Every byte but the drive's reserved range, which keeps the drive's own.
cmp -s -n $((0x1FD00)) app/drive1.bin cvt.bin && cmp -s -i $((0x20000)) app/drive1.bin cvt.bin ||
  fail "the CVT flash does not hold the image"
drives=$(run app/yfs-tool.exe drives)
grep -q "1\.08" <<<"$drives" || fail "yfs-tool drives does not show 1.08 after the CVT update: $drives"
echo "CVT: flashed, yfs-tool drives shows 1.08"

# A folder named outside the ANSI code page, and a provider that completes every command 30 ms
# after it arrives, on a thread of its own, by setting the event whose handle the request names.
# The tool packs an updater there in file mode, the updater loads a firmware file of such a name
# from its command line and flashes the drive: seconds in all. (A transport that gave the provider
# anything but its event's handle would wait out the minute of its completion wait per command.)
export LC_ALL=C.UTF-8
folder="固件 Ünïcode"
mkdir "$folder"
cp app/yfs-tool.exe app/WNASPI32.DLL "$folder/"
cp mtk3.yfs "$folder/固件 1.08.yfs"
run app/yfs-tool.exe make-image -o "$folder/旧.bin" --size 0x40000 --seed 7 --model "$model" --revision 1.07 \
  --vendor-info 050728 --hw-block A3 >/dev/null || fail "make-image into $folder"
printf '[Main]\r\nUpdater=0\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\nVerify=1\r\n' > file-mode.ini
sim_ini 旧.bin 状态.bin 1000 $'async=1\nasync-ms=30\n' > "$folder/wnaspi32-sim.ini"
cd "$folder"
start=$SECONDS
drives=$(timeout 60 wine yfs-tool.exe drives 2>&1 | tr -d '\r') || fail "yfs-tool drives in $folder: $drives"
grep -q "1\.07" <<<"$drives" || fail "yfs-tool drives in $folder does not list the drive at 1.07: $drives"
run yfs-tool.exe pack "../$updater" -o "更新 yfs-updater.exe" --params ../file-mode.ini >/dev/null ||
  fail "pack into $folder"
out=$(timeout 120 wine "更新 yfs-updater.exe" --console -y "固件 1.08.yfs" 2>&1 | tr -d '\r') ||
  fail "update from $folder: $out"
took=$((SECONDS - start))
grep -q "outcome: complete" <<<"$out" || fail "the update from $folder did not complete: $out"
cmp -s -n 65534 状态.bin ../new.bin || fail "the flash from $folder does not hold the image"
((took < 90)) || fail "the listing and the update through the asynchronous provider took $took s"
cd ..
echo "$folder: the tool listed and packed, the updater loaded its firmware by name and flashed the drive" \
     "through a provider completing on its own thread, in $took s"
