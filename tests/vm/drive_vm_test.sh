#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built-in adapter against QEMU's emulated drives in a small Linux guest (vm.sh): every packet
# command the updater sends gives the same status, sense bytes and reply through yfs-tool as
# through sg_raw; the drive is listed with its identity, the tray actions move the tray as the
# event status reports, and a disc changed from outside is met with one repeat after a new
# inquiry. The expected answers are those of QEMU 7.2's drives (Debian 12).
# Usage: drive_vm_test.sh YFS_TOOL [MODEL...]   (exit 77: no guest can be had here, skipped)
set -uo pipefail
tool=$1; shift
models=("$@"); [ ${#models[@]} -gt 0 ] || models=(ide-cd scsi-cd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=vm.sh
source "$here/vm.sh"
command -v sg_raw >/dev/null || { echo "sg_raw is missing (sg3-utils): skipped"; exit 77; }
vm_prepare || exit $?

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
vm_add_binary "$root" "$tool" /usr/bin/yfs-tool || exit 1
vm_add_binary "$root" sg_raw || exit 1
mkdir -p "$root/vm/data"
for f in bank:32768 head:128 block:16384 piece:8192; do
  yes 'firmware bytes for the drive test' | head -c "${f#*:}" > "$root/vm/data/${f%%:*}"
done
disc=$work/disc.iso  # any 2048-byte blocks make a medium; nothing in the guest reads them
head -c 1048576 /dev/zero > "$disc"

hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F; }
zeros() { printf "%0$(($1 * 2))d" 0; }

expected() {  # MODEL
  local f product inquiry inquiry255 first_pull data_out_sense
  case $1 in
    ide-cd)
      f=F0 product="QEMU DVD-ROM    " inquiry=058005321F000000 inquiry255=058005321F000000
      first_pull=F00002000000000A000000003A0000000000 data_out_sense=F00005000000000A00000000240000000000 ;;
    scsi-cd)
      f=70 product="QEMU CD-ROM     " inquiry=058005121F000012 inquiry255=05800512FA000012
      first_pull=700006000000000A000000003A0000000000
      # virtio-scsi ends a data-out transfer for an operation code that sends data in with a
      # host error and no sense: both senders report it failed with empty sense.
      data_out_sense=$(zeros 18) ;;
  esac
  local id good none
  none=$(zeros 18)
  id=$(hex "QEMU    ${product}2.5+")
  good="status=01 sense=$none"
  local invalid_field="status=04 sense=${f}0005000000000A00000000240000000000"
  local invalid_opcode="status=04 sense=${f}0005000000000A00000000200000000000"
  local no_medium="status=04 sense=${f}0002000000000A000000003A0000000000"
  local changed="status=04 sense=${f}0006000000000A00000000280000000000"
  cat <<EOF
0: model="QEMU    $product" revision="2.5+" vendor-info="" hardware-id="" tray=closed medium=present
   provider=built-in adapter device=0:0:0 /dev/sr0 (/dev/sg0)
same inquiry-36 $good data=$inquiry$id (36 bytes)
same inquiry-255 $good data=$inquiry255$id$(zeros 28) (255 bytes)
same test-unit-ready $good data= (0 bytes)
same event-status $good data=00040410000200000000000000000000 (16 bytes)
same hardware-id-query $invalid_field data=$(zeros 20) (20 bytes)
same capability-page $invalid_field data=$(zeros 8) (8 bytes)
same checksum-page $invalid_field data=$(zeros 8) (8 bytes)
same mtk-query $invalid_field data=$(zeros 64) (65535 bytes)
same mtk-write status=04 sense=$data_out_sense data= (0 bytes)
same mtk-commit status=04 sense=$data_out_sense data= (0 bytes)
same mtk-read $invalid_field data=$(zeros 64) (256 bytes)
same ali-block $invalid_opcode data= (0 bytes)
same cvt-block $invalid_opcode data= (0 bytes)
same write-buffer-06 $invalid_opcode data= (0 bytes)
same write-buffer-07 $invalid_opcode data= (0 bytes)
same open-tray $good data= (0 bytes)
same event-status-open $good data=00040410000100000000000000000000 (16 bytes)
same test-unit-ready-open $no_medium data= (0 bytes)
same close-tray $good data= (0 bytes)
same event-status-closed $good data=00040410000200000000000000000000 (16 bytes)
same test-unit-ready-closed $good data= (0 bytes)
--- actions
ready: ok sense=0/00/00
status: tray=closed medium=present
open-tray: ok sense=0/00/00
status: tray=open medium=absent
ready: failed sense=2/3A/00
close-tray: ok sense=0/00/00
status: tray=closed medium=present
ready: ok sense=0/00/00
capability: failed sense=5/24/00
   command 5Ah (vendor YO class 34h function 00h) failed: CHECK CONDITION, sense ILLEGAL REQUEST (5), 24/00 INVALID FIELD IN CDB
checksum-page: failed sense=5/24/00
   command 5Ah (vendor YO class 34h function 0Bh) failed: CHECK CONDITION, sense ILLEGAL REQUEST (5), 24/00 INVALID FIELD IN CDB
--- pulled
[host] eject -f cd0
sg_raw tur: status=04 sense=$first_pull data=
sg_raw tur: $no_medium data=
--- changed
[host] change cd0 DISC
sg_raw tur: status=04 sense=$first_pull data=
sg_raw tur: $changed data=
sg_raw tur: $good data=
--- pulled
[host] eject -f cd0
adapter tur: status=04 sense=$first_pull data=
adapter tur: $no_medium data=
0: model="QEMU    $product" revision="2.5+" vendor-info="" hardware-id="" tray=open medium=absent
   provider=built-in adapter device=0:0:0 /dev/sr0 (/dev/sg0)
--- changed
[host] change cd0 DISC
adapter tur: status=04 sense=$first_pull data=
adapter tur: $good data=
adapter tur: $good data=
EOF
}

# The commands the drive received after the last change, as operation code/transfer length,
# without the REQUEST SENSE the ATA layer adds: the adapter's start (INQUIRY of 100 and 36 bytes),
# the test that meets the change, the new inquiry, the repeat, and the last test.
received_last() {  # TRACE
  awk 'function hex(s,  i, n) { for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1; return n }
       /ide_atapi_cmd_packet/ { sub(/.*packet: /, ""); print toupper($1) "/" ($1 == "12" ? hex($5) : 0) }
       /scsi_req_parsed/ { for (i = 1; i < NF; i++) { if ($i == "command") op = $(i + 1); if ($i == "length") n = $(i + 1) }
                           printf "%02X/%d\n", op, n }' "$1" | grep -v '^03/' | tail -7 | tr '\n' ' '
}
expected_received='12/100 12/36 00/0 00/0 12/100 00/0 00/0 '

failures=0
for model in "${models[@]}"; do
  start=$(date +%s.%N)
  vm_run -d "$root" -i "$disc" -m "$model" -t 240 -T ide_atapi_cmd_packet -T scsi_req_parsed \
    -r "$work/trace-$model" "$here/drive_guest.sh" "$disc" > "$work/out-$model" 2> "$work/err-$model"
  rc=$?
  echo "--- $model: guest exit $rc, $(echo "$(date +%s.%N) - $start" | bc | cut -c1-5) s"
  sed "s|$disc|DISC|g" "$work/out-$model" | tee "$work/got-$model"
  [ -s "$work/err-$model" ] && sed 's/^/stderr: /' "$work/err-$model"
  if [ $rc -ne 0 ]; then echo "FAIL $model: the guest ended with $rc"; failures=$((failures + 1)); continue; fi
  if diff <(expected "$model") "$work/got-$model" > "$work/diff"; then
    echo "ok   $model: every command the same through the adapter and sg_raw, and as expected"
  else
    echo "FAIL $model: output differs from the expected (< expected, > got):"; cat "$work/diff"
    failures=$((failures + 1))
  fi
  if [ "$(received_last "$work/trace-$model")" = "$expected_received" ]; then
    echo "ok   $model: the changed disc was met with a new inquiry and one repeat"
  else
    echo "FAIL $model: the drive received, after the change:"; received_last "$work/trace-$model"
    failures=$((failures + 1))
  fi
done
echo "$failures failed"
[ $failures -eq 0 ]
