#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole update run against QEMU's emulated drives in a small Linux guest (vm.sh): for every
# flash family (ATAPI types 1 to 7, and a CVT image) `yfs-updater --console --yes FILE` prepares
# the drive (the tray opens, the disc is taken out of it, the tray closes, the run waits for the
# drive) and then meets a drive that refuses the vendor commands and WRITE BUFFER: every run must
# end with exit 1 and its family's failure text, never with success.
# Usage: update_vm_test.sh YFS_UPDATER YFS_TOOL [MODEL...]   (exit 77: no guest here, skipped)
set -uo pipefail
updater=$1 tool=$2; shift 2
models=("$@"); [ ${#models[@]} -gt 0 ] || models=(ide-cd scsi-cd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=vm.sh
source "$here/vm.sh"
vm_prepare || exit $?

work=$(mktemp -d)
trap '[ -n "${YFS_VM_KEEP:-}" ] || rm -rf "$work"' EXIT
root=$work/root
vm_add_binary "$root" "$tool" /usr/bin/yfs-tool || exit 1
fw=$work/fw
mkdir -p "$fw" "$root/fw"

# File mode with the drive checks off, so the QEMU drive is offered for any firmware.
printf '[Main]\r\nUpdater=0\r\nProgramName=QEMU Drive Test Updater\r\n[Other settings]\r\nCheckSum=0\r\nHardwareID=0\r\nModelName=0\r\nVersion=0\r\nAvailableModel=0\r\nVerify=0\r\n' \
  > "$fw/params.ini"
"$tool" pack "$updater" -o "$fw/yfs-updater" --params "$fw/params.ini" > /dev/null || exit 1
vm_add_binary "$root" "$fw/yfs-updater" /usr/bin/yfs-updater || exit 1

# One container per ATAPI type, the same four banks of 65 534 bytes (256 KiB of flash).
"$tool" make-image -o "$fw/image.bin" --size 0x40000 --model "QEMU    DVD-ROM         " --revision 9.99 \
  --vendor-info 261215 > /dev/null || exit 1
banks=()
for i in 0 1 2 3; do
  dd if="$fw/image.bin" of="$fw/bank$i.bin" bs=65536 skip="$i" count=1 status=none
  truncate -s 65534 "$fw/bank$i.bin"
  banks+=(--bank "$fw/bank$i.bin")
done
names=(MTK ALI MTK2 MTK3 MTK4 MTK5 MTK6)
jobs=()
for type in 1 2 3 4 5 6 7; do
  name=${names[type - 1]}
  "$tool" build -o "$root/fw/$name.yfs" "${banks[@]}" --atapi-type "$type" --ide-type 4 > /dev/null || exit 1
  # The short form of --yes once, the long one for the rest.
  option=--yes; [ "$name" = MTK ] && option=-y
  jobs+=("$name=$option /fw/$name.yfs")
done
# A CVT image of three 16 KiB blocks: the first block is refused, so the exemption of the last
# block never applies. It runs first, with the disc in: a CVT run leaves the drive as it is.
head -c 49152 "$fw/image.bin" > "$fw/cvt-data.bin"
"$tool" build-cvt -o "$root/fw/CVT.cvt" --ident "Philips QEMU test image" --data "$fw/cvt-data.bin" \
  --first-word 0x1234 --second-word 0xABCD > /dev/null || exit 1
jobs=("CVT=--yes /fw/CVT.cvt" "${jobs[@]}")

disc=$work/disc.iso  # any 2048-byte blocks make a medium
head -c 1048576 /dev/zero > "$disc"

# What each run shows from Start on, and how it ends. Every ATAPI family: the tray opens, the
# disc is taken out, the question is answered OK, the tray closes and the run waits for the drive,
# then the family's first data command is refused (on scsi-cd the MTK write ends with a host error
# and no sense, which counts as refused too). CVT leaves the tray alone; its first block is refused
# with the drive's sense 5/20/00, which the failure text shows.
# The command that ended each family's run, as the console names it on a second line. On scsi-cd
# the MTK write ends with a host error and no sense (the pass-through call fails with the I/O error
# the kernel's host status maps to; but MTK6's, whose first write QEMU refuses with a sense), and
# MTK5's WRITE BUFFER meets the emptied drive.
failed_command() {  # MODEL FAMILY
  local illegal="CHECK CONDITION, sense ILLEGAL REQUEST (5)" write="command 5Ah (vendor YO class 38h function A0h) failed:"
  case $2 in
    CVT) echo "command FAh (CVT BLOCK WRITE) failed: $illegal, 20/00 INVALID COMMAND OPERATION CODE" ;;
    ALI) echo "command FDh (ALI BLOCK WRITE) failed: $illegal, 20/00 INVALID COMMAND OPERATION CODE" ;;
    MTK5)
      if [ "$1" = ide-cd ]; then echo "command 3Bh (WRITE BUFFER) failed: $illegal, 20/00 INVALID COMMAND OPERATION CODE"
      else echo "command 3Bh (WRITE BUFFER) failed: CHECK CONDITION, sense NOT READY (2), 3A/00 MEDIUM NOT PRESENT"; fi ;;
    MTK6) echo "$write $illegal, 24/00 INVALID FIELD IN CDB" ;;
    *)
      if [ "$1" = ide-cd ]; then echo "$write $illegal, 24/00 INVALID FIELD IN CDB"
      else echo "$write request SS_ERR, system error ERROR_IO_DEVICE, no sense data"; fi ;;
  esac
}

expected() {  # MODEL
  local product job name option
  case $1 in ide-cd) product="QEMU DVD-ROM    " ;; scsi-cd) product="QEMU CD-ROM     " ;; esac
  for job in "${jobs[@]}"; do
    name=${job%%=*} option=${job#*=}; option=${option%% *}
    echo "=== $name ($option): tray closed, tray=closed medium=present"
    echo "drive 0: QEMU    $product 2.5+ "
    echo "start: drive 0"
    # The plan and its confirmation (-y). MTK6 firmware carries its revision in a second template,
    # which this image does not have.
    local revision=9.99 type="$name Type" verification="none (the settings do not ask for it)"
    [ "$name" = MTK6 ] && revision=""
    [ "$name" = CVT ] && type=CVT verification="none (a CVT image is not verified)"
    printf '%s\n' "plan: drive 0: QEMU    $product" "plan: revision 2.5+ -> $revision (which of the two is newer cannot be told)" "plan: flash type: $type" \
      "plan: verification: $verification" \
      "confirm: Flash drive 0 (QEMU    $product) from 2.5+ to ${revision}? -> yes (-y)"
    if [ "$name" = CVT ]; then
      printf '%s\n' "log: Please wait for at least one minute!" "progress: 16384/65536" "progress: 32768/65536" \
        "progress: 65536/65536 writing" "box: Error: Firmware update failure (05:20:00)" \
        "revision: 2.5+ -> 2.5+" "outcome: flash failed" \
        "stderr: yfs-updater --console: Firmware update failure (05:20:00)" \
        "stderr: yfs-updater --console: $(failed_command "$1" "$name")" "exit: 1" "after: tray closed"
      continue
    fi
    printf '%s\n' "log: Opening the tray!" "[guest] the disc taken out of the open tray" \
      "question: Check: Please remove your disc from the tray and click OK to continue ! -> OK" \
      "log: Please wait for the drive being ready!" "log: Updating"
    case $name in MTK | MTK2 | MTK4) echo "progress: 21845/65536" ;; esac
    case $name in MTK5) ;; *) printf '%s\n' "log: WARNING !!!" "log: Please wait for at least one minute!" "log: Flashing is processing..." ;; esac
    case $name in ALI) printf '%s\n' "progress: 16384/65536 writing" "log: Flash Bank: 0 Address: 3FFFh" ;; esac
    printf '%s\n' "box: Error: Flash failed !" "revision: 2.5+ -> 2.5+" "outcome: flash failed" \
      "stderr: yfs-updater --console: Flash failed !" \
      "stderr: yfs-updater --console: $(failed_command "$1" "$name")" "exit: 1" "after: tray closed"
  done
}

# The lines compared: each run's heading and everything from Start on (the start-up lines before it
# show the firmware's identity, which other tests pin), without the host's monitor lines.
compared() {  # OUTPUT
  sed '/^\[host\] /d' "$1" | awk '/^=== / { shown = 0; print; next } /^drive 0: / { print } /^start: / { shown = 1 } shown'
}

# The tray commands and the flash families' commands the drive received, in order. ide-cd shows
# every packet's bytes; scsi-cd only operation code, direction (0 none, 1 in, 2 out) and length as
# QEMU reads them from the command, and "bad" for an operation code it does not know.
received() {  # MODEL TRACE
  if [ "$1" = ide-cd ]; then
    sed -n 's/.*ide_atapi_cmd_packet.*packet: //p' "$2" | sed 's/ *$//' | grep -E '^(1b|fa|fd|3b|5a 00 3[48] 59 4f) '
  else
    awk '/scsi_req_parsed/ { printf "%02X/%d/%d\n", $9, $11, $13 } /scsi_req_parse_bad/ { printf "%02X/bad\n", $9 }' "$2" |
      grep -E '^(1B|FA|FD|3B|5A)/' | grep -v '^5A/1/128$'  # the kernel's own capabilities page at start
  fi
}
sum16() { od -An -v -tu1 | awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%02x %02x", int(s / 256) % 256, s % 256 }'; }
expected_received() {  # MODEL
  local open close query write block image
  block=$(head -c 16384 "$fw/bank0.bin" | sum16)
  image=$(cat "$fw"/bank[0-3].bin | sum16)  # the two bytes each bank leaves of its 64 KiB are zeros
  if [ "$1" = ide-cd ]; then
    open='1b 01 00 00 02 00 00 00 00 00 00 00' close='1b 01 00 00 03 00 00 00 00 00 00 00'
    query='5a 00 38 59 4f a3 00 00 00 00 00 00' write='5a 00 38 59 4f a0 05 00 ff fe 00 00'
    printf '%s\n' 'fa 34 12 cd ab 00 01 34 12 cd ab 03' \
      "$open" "$close" "$query" "$write" \
      "$open" "$close" "fd 07 44 45 5a 41 $block $image 01 10" \
      "$open" "$close" "$query" "$write" \
      "$open" "$close" "$query" "$write" \
      "$open" "$close" "$query" "$write" \
      "$open" "$close" '3b 06 00 01 00 00 00 20 00 00 00 00' \
      "$open" "$close" "$query" '5a 00 38 59 4f a0 05 00 00 00 00 00'
  else
    # QEMU reads the vendor commands as MODE SENSE(10): the query asks for 0 bytes, the write for
    # 255 (bytes 7-8 of 00 FF FE), the MTK6 write for none.
    open=1B/0/0 close=1B/0/0 query=5A/0/0 write=5A/1/255
    printf '%s\n' FA/bad "$open" "$close" "$query" "$write" "$open" "$close" FD/bad \
      "$open" "$close" "$query" "$write" "$open" "$close" "$query" "$write" "$open" "$close" "$query" "$write" \
      "$open" "$close" 3B/2/8192 "$open" "$close" "$query" 5A/0/0
  fi
}

# Both drive models at once, one guest each.
declare -A pids starts
for model in "${models[@]}"; do
  starts[$model]=$(date +%s.%N)
  ( vm_run -d "$root" -i "$disc" -m "$model" -M 768 -t 400 -T ide_atapi_cmd_packet -T scsi_req_parsed -T scsi_req_parse_bad \
        -r "$work/trace-$model" "$here/update_guest.sh" "$disc" "${jobs[@]}" \
      > "$work/out-$model" 2> "$work/err-$model"
    echo $? > "$work/rc-$model"; date +%s.%N > "$work/end-$model" ) &
  pids[$model]=$!
done
failures=0
for model in "${models[@]}"; do
  wait "${pids[$model]}"
  rc=$(cat "$work/rc-$model")
  echo "--- $model: guest exit $rc, $(echo "$(cat "$work/end-$model") - ${starts[$model]}" | bc | cut -c1-5) s"
  sed "s|$disc|DISC|g; /^\[host\] info block/d" "$work/out-$model"
  [ -s "$work/err-$model" ] && sed 's/^/stderr: /' "$work/err-$model"
  if [ "$rc" -ne 0 ]; then echo "FAIL $model: the guest ended with $rc"; failures=$((failures + 1)); continue; fi
  if diff <(expected "$model") <(compared "$work/out-$model") > "$work/diff"; then
    echo "ok   $model: every family prepared the drive and ended with its failure text and exit 1"
  else
    echo "FAIL $model: the runs differ from the expected (< expected, > got):"; cat "$work/diff"
    failures=$((failures + 1))
  fi
  if diff <(expected_received "$model") <(received "$model" "$work/trace-$model") > "$work/diff"; then
    echo "ok   $model: the drive received one tray opening and closing per family and each family's first command"
  else
    echo "FAIL $model: the drive received other commands (< expected, > got):"; cat "$work/diff"
    failures=$((failures + 1))
  fi
  if grep -q '^outcome: complete' "$work/out-$model"; then
    echo "FAIL $model: a run reported success against a drive that refuses every write"
    failures=$((failures + 1))
  fi
done
echo "$failures failed"
[ $failures -eq 0 ]
