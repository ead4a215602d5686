#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs inside the guest (see drive_vm_test.sh): every packet command the updater sends goes to the
# drive once through yfs-tool's built-in adapter and once through sg_raw, from the same drive state,
# and each pair is compared: status, all 18 sense bytes and the reply. Then the tray and status
# actions, and a disc pulled and changed from outside.
# Usage: drive_guest.sh HOST_DISC_IMAGE
set -u
disc=$1
sg=/dev/sg0
data=/vm/data
work=/tmp/compare
mkdir -p $work
yfs-tool drives

# NAME, the transfer (in=N, out=FILE or none) and the 12 packet bytes. Starts and ends with the
# tray closed and the disc in, so both senders meet the same states.
commands() {
  cat <<EOF
inquiry-36             in=36            12 00 00 00 24 00 00 00 00 00 00 00
inquiry-255            in=255           12 00 00 00 FF 00 00 00 00 00 00 00
test-unit-ready        none             00 00 00 00 00 00 00 00 00 00 00 00
event-status           in=16            4A 01 00 00 50 00 00 00 10 00 00 00
hardware-id-query      in=20            5A 00 38 59 4F 10 00 00 00 04 00 00
capability-page        in=8             5A 00 34 59 4F 00 00 00 00 00 00 00
checksum-page          in=8             5A 00 34 59 4F 0B 00 00 00 00 00 00
mtk-query              in=65535         5A 00 38 59 4F A3 00 00 00 00 00 00
mtk-write              out=$data/bank   5A 00 38 59 4F A0 05 00 80 00 00 00
mtk-commit             out=$data/head   5A 00 38 59 4F A0 04 E1 00 80 12 34
mtk-read               in=256           5A 00 38 59 4F 11 01 00 00 00 00 00
ali-block              out=$data/block  FD 07 44 45 5A 41 C0 00 12 34 01 02
cvt-block              out=$data/block  FA 34 12 CD AB 05 01 34 12 CD AB 40
write-buffer-06        out=$data/piece  3B 06 00 01 00 00 00 20 00 00 00 00
write-buffer-07        none             3B 07 00 01 00 00 00 00 00 00 00 00
open-tray              none             1B 01 00 00 02 00 00 00 00 00 00 00
event-status-open      in=16            4A 01 00 00 50 00 00 00 10 00 00 00
test-unit-ready-open   none             00 00 00 00 00 00 00 00 00 00 00 00
close-tray             none             1B 01 00 00 03 00 00 00 00 00 00 00
event-status-closed    in=16            4A 01 00 00 50 00 00 00 10 00 00 00
test-unit-ready-closed none             00 00 00 00 00 00 00 00 00 00 00 00
EOF
}

hex_of() { od -An -v -tx1 | tr -d ' \n' | tr a-f A-F; }

# Through the adapter: raw HEX [in=N|out-file=F] for each command, in one yfs-tool run.
args=
while read -r name transfer cdb; do
  args="$args raw $(echo "$cdb" | tr -d ' ')"
  case $transfer in in=*) args="$args $transfer" ;; out=*) args="$args out-file=${transfer#out=}" ;; esac
done <<EOF
$(commands)
EOF
# shellcheck disable=SC2086 # the arguments are words
yfs-tool drive 0 $args > $work/adapter.txt 2>&1 || echo "yfs-tool failed: $(cat $work/adapter.txt)"

# Through sg_raw, one command a run, written in the adapter's form: status 01 when the command
# completed good, 04 otherwise; the sense bytes sg_raw shows, zero-filled to 18; for data in, the
# bytes received followed by zeros up to the length asked for (the adapter's buffer starts zeroed).
sg_line() {  # TRANSFER CDB (the bytes as one word each)
  transfer=$1; shift
  cdb="$*"
  rm -f $work/in
  case $transfer in
    in=*) sg_raw -C 1 -v -r "${transfer#in=}" -o $work/in $sg "$@" ;;
    out=*) sg_raw -C 1 -v -s "$(wc -c < "${transfer#out=}")" -i "${transfer#out=}" $sg "$@" ;;
    *) sg_raw -C 1 -v $sg "$@" ;;
  esac > $work/sg.txt 2>&1
  rc=$?
  status=01; [ $rc -eq 0 ] || status=04
  sense=$(sed -n '/Raw sense data/,/^ *$/p' $work/sg.txt | sed 1d | tr -d ' \n' | tr a-f A-F | cut -c1-36)
  while [ ${#sense} -lt 36 ]; do sense="${sense}0"; done
  reply=
  case $transfer in
    in=*)
      n=${transfer#in=}
      [ -f $work/in ] || : > $work/in
      got=$(wc -c < $work/in)
      reply=$({ cat $work/in; head -c $((n - got)) /dev/zero; } | hex_of) ;;
  esac
  echo "raw $(echo "$cdb" | tr -d ' '): status=$status sense=$sense data=$reply"
}
: > $work/sg_raw.txt
while read -r name transfer cdb; do
  # shellcheck disable=SC2086 # one word a byte
  sg_line "$transfer" $cdb >> $work/sg_raw.txt
done <<EOF
$(commands)
EOF

# One line per command: "same NAME ..." with the outcome both gave (the reply's first 64 bytes
# and its length), or "differs NAME" with both lines where they part.
i=0
while read -r name rest; do
  i=$((i + 1))
  a=$(sed -n "${i}p" $work/adapter.txt)
  s=$(sed -n "${i}p" $work/sg_raw.txt)
  if [ -n "$a" ] && [ "$a" = "$s" ]; then
    outcome=${a#*: }
    reply=${outcome#*data=}
    echo "same $name ${outcome%%data=*}data=$(echo "$reply" | cut -c1-128) ($((${#reply} / 2)) bytes)"
  else
    # Both lines from a little before the first character where they part.
    at=$(awk -v a="$a" -v b="$s" 'BEGIN { i = 1; while (i <= length(a) && substr(a, i, 1) == substr(b, i, 1)) i++; print i }')
    from=$((at > 100 ? at - 100 : 1))
    echo "differs $name from character $at"
    echo "  adapter: $(echo "$a" | cut -c$from-$((from + 300)))"
    echo "  sg_raw:  $(echo "$s" | cut -c$from-$((from + 300)))"
  fi
done <<EOF
$(commands)
EOF

# The control actions, with the disc in.
echo "--- actions"
yfs-tool drive 0 ready status open-tray status ready close-tray status ready capability checksum-page

# A disc pulled and put back from outside, met first by sg_raw and then by the adapter. Where
# sg_raw meets "medium may have changed", the adapter inquires the drive again and repeats the
# command once.
tur_sg() { sg_line none 00 00 00 00 00 00 00 00 00 00 00 00 | sed 's/^raw [0-9A-F]*: /sg_raw tur: /'; }
tur_adapter() {  # COUNT
  n=$1 args=
  while [ $n -gt 0 ]; do args="$args raw 00"; n=$((n - 1)); done
  # shellcheck disable=SC2086
  yfs-tool drive 0 $args | sed 's/^raw [0-9A-F]*: /adapter tur: /'
}
echo "--- pulled"
vm-host 'eject -f cd0' || echo "eject failed"
tur_sg; tur_sg
echo "--- changed"
vm-host "change cd0 $disc" || echo "change failed"
tur_sg; tur_sg; tur_sg
echo "--- pulled"
vm-host 'eject -f cd0' || echo "eject failed"
tur_adapter 2
yfs-tool drives
echo "--- changed"
vm-host "change cd0 $disc" || echo "change failed"
tur_adapter 3
