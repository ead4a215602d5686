#!/usr/bin/env bash
# The built-in adapter against QEMU's emulated drives in a small Linux guest: yfs-tool lists the
# drive with its INQUIRY identity and its tray and medium state, a vendor command fails with the
# drive's ILLEGAL REQUEST sense, and the tray commands move the tray as the event status reports.
# Usage: drive_vm_test.sh YFS_TOOL [MODEL...]   (exit 77: no VM here, skipped)
set -uo pipefail
tool=$1; shift
models=("$@"); [ ${#models[@]} -gt 0 ] || models=(ide-cd scsi-cd)
here=$(cd "$(dirname "$0")" && pwd)
vm=${YFS_VM_DIR:-$here/../../../shared/vm}
[ -x "$vm/vmrun" ] || { echo "no VM scripts at $vm: skipped"; exit 77; }
for t in qemu-system-x86_64 xorriso; do
  command -v "$t" >/dev/null || { echo "$t missing: skipped"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VMRUN_CACHE=${VMRUN_CACHE:-$HOME/.cache/yfs-vm}
export VMRUN_QUIET=1
"$vm/vm-addbins" "$work/root" "$tool" >/dev/null
mkdir -p "$work/root/bin" "$work/iso"
cp "$tool" "$work/root/bin/yfs-tool"
echo "a disc for the drive" > "$work/iso/readme.txt"
xorriso -as mkisofs -quiet -o "$work/disc.iso" "$work/iso" 2>/dev/null

failures=0
expect() {  # expect LABEL OUTPUT PATTERN
  if grep -qE -- "$3" <<<"$2"; then echo "ok   $1"; else echo "FAIL $1: no line matching: $3"; failures=$((failures + 1)); fi
}

for model in "${models[@]}"; do
  case $model in
    ide-cd) product="QEMU DVD-ROM" ;;
    *) product="QEMU CD-ROM" ;;
  esac
  with=$("$vm/vmrun" -t 90 -d "$work/root" -i "$work/disc.iso" -m "$model" \
    'yfs-tool drives; yfs-tool drive 0 ready status open-tray status close-tray status capability checksum-page' 2>&1)
  echo "--- $model, with a disc:"; echo "$with"
  expect "$model lists the drive" "$with" "^0: model=\"QEMU    $product *\" revision=\"[^\"]+\""
  expect "$model through the built-in adapter" "$with" "provider=built-in adapter device=0:0:0 /dev/sr0 \(/dev/sg[0-9]+\)"
  expect "$model medium present" "$with" "tray=closed medium=present"
  expect "$model ready" "$with" "^ready: ok"
  expect "$model tray opens" "$with" "^open-tray: ok"
  expect "$model reports it open" "$with" "^status: tray=open medium=absent"
  expect "$model tray closes" "$with" "^close-tray: ok"
  expect "$model reports the disc again" "$with" "^status: tray=closed medium=present"
  expect "$model vendor page refused" "$with" "^capability: failed sense=5/"
  expect "$model vendor checksum page refused" "$with" "^checksum-page: failed sense=5/"

  without=$("$vm/vmrun" -t 90 -d "$work/root" -m "$model" 'yfs-tool drives; yfs-tool drive 0 ready' 2>&1)
  echo "--- $model, empty:"; echo "$without"
  expect "$model empty drive" "$without" "tray=closed medium=absent"
  expect "$model not ready without a disc" "$without" "^ready: failed sense=2/3A/"
  # A disc changed from outside: the next command meets "medium may have changed", the adapter
  # inquires the drive again and repeats the command once, and the drive is ready.
  trace=$work/trace-$model.txt
  changed=$(VMRUN_TRACE_OUT=$trace "$vm/vmrun" -t 90 -d "$work/root" -i "$work/disc.iso" -m "$model" \
    -T ide_atapi_cmd_packet -T scsi_req_parsed \
    "vmhmp 'eject -f cd0'; vmhmp 'change cd0 $work/disc.iso'; yfs-tool drive 0 ready ready ready" 2>&1)
  echo "--- $model, disc changed:"; echo "$changed"
  expect "$model ready after the change" "$changed" "^ready: ok"
  if [ "$model" = ide-cd ]; then
    # After the first TEST UNIT READY of the commands, a 100-byte INQUIRY: the re-inquiry of the retry.
    retried=$(grep -oE 'packet: (00 00 00 00 00 00|12 00 00 00 64 00)' "$trace" | tail -n +3 | tr '\n' ' ')
    expect "$model media-change retry re-inquires the drive" "$retried" "00 00 00 00 00 00 .*12 00 00 00 64 00"
  fi
done

echo "$failures failed"
[ $failures -eq 0 ]
