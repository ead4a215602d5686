#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# TEST UNIT READY rate of the built-in adapter against sg_turs, side by side in one guest boot per
# drive model (tests/vm): `sg_turs -t -n N /dev/sg0` timed, then `yfs-tool drive 0 ready-loop N`
# (one process, the updater's transport and adapter) for each yfs-tool given, the rounds
# alternating so a slow moment of the host falls on both. Prints each rate and its ratio to
# sg_turs's rate in the same boot: loop against loop (each program's own clock around its
# commands: sg_turs -t, the ready loop's figure), and whole process against whole process (start-up
# included: yfs-tool's drive scan and inquiry, sg_turs's open).
# Usage: adapter_vs_sg_turs.sh [-n COUNT] [-r ROUNDS] [-m MODEL]... [-s] NAME=YFS_TOOL...
#   -s also runs each yfs-tool once under strace -c (syscall counts of one ready loop).
# Exit 77 when no guest can be had here.
set -uo pipefail
count=3000 rounds=3 models=() strace=0
while getopts n:r:m:s opt; do
  case $opt in
    n) count=$OPTARG ;; r) rounds=$OPTARG ;; m) models+=("$OPTARG") ;; s) strace=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: $0 [-n COUNT] [-r ROUNDS] [-m MODEL]... [-s] NAME=YFS_TOOL..." >&2; exit 2; }
[ ${#models[@]} -gt 0 ] || models=(ide-cd scsi-cd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../tests/vm/vm.sh
source "$here/../tests/vm/vm.sh"
command -v sg_turs >/dev/null || { echo "sg_turs is missing (sg3-utils): skipped"; exit 77; }
vm_prepare || exit $?

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
names=()
for arg in "$@"; do
  name=${arg%%=*}
  vm_add_binary "$root" "${arg#*=}" "/usr/bin/yfs-tool-$name" || exit 1
  names+=("$name")
done
vm_add_binary "$root" sg_turs || exit 1
if [ $strace = 1 ]; then
  command -v strace >/dev/null || { echo "-s needs strace on the host (apt-get install strace)" >&2; exit 2; }
  vm_add_binary "$root" strace || exit 1
fi
disc=$work/disc.iso
head -c 1048576 /dev/zero > "$disc"

cat > "$work/guest.sh" <<'GUEST'
count=$1 rounds=$2 strace=$3; shift 3
now() { awk '{print $1}' /proc/uptime; }
yfs-tool-$1 drive 0 ready-loop 10 > /dev/null   # the first open and lookup, outside the timing
r=1
while [ $r -le "$rounds" ]; do
  start=$(now); sg_turs -t -n "$count" /dev/sg0 > /tmp/turs.txt 2>&1; rc=$?; end=$(now)
  loop=$(tr ' ' '\n' < /tmp/turs.txt | grep -B1 '^secs' | head -1)
  echo "round $r sg_turs rc=$rc seconds=$(awk "BEGIN{print $end - $start}") loop-seconds=$loop"
  [ $rc = 0 ] || cat /tmp/turs.txt
  for name in "$@"; do
    start=$(now); line=$(yfs-tool-$name drive 0 ready-loop "$count"); end=$(now)
    echo "round $r $name $line process-seconds=$(awk "BEGIN{print $end - $start}")"
  done
  r=$((r + 1))
done
if [ "$strace" = 1 ]; then
  for name in "$@"; do
    echo "--- strace -c yfs-tool-$name drive 0 ready-loop 200"
    strace -c -f yfs-tool-$name drive 0 ready-loop 200 2>&1 | head -30
  done
  echo "--- strace -c sg_turs -n 200"
  strace -c sg_turs -n 200 /dev/sg0 2>&1 | head -20
fi
GUEST

for model in "${models[@]}"; do
  echo "=== $model, $count commands a run, $rounds rounds"
  vm_run -d "$root" -i "$disc" -m "$model" -t 600 "$work/guest.sh" "$count" "$rounds" "$strace" "${names[@]}" \
    > "$work/$model.txt"
  rc=$?
  grep -v '^\s*$' "$work/$model.txt" | sed 's/^/  /' | grep -v '^  \[' || true
  [ $rc = 0 ] || { echo "guest failed ($rc)"; cat "$work/$model.txt"; continue; }
  # Rates over all rounds together, and the median of the rounds' own ratios (each round's
  # yfs-tool against the sg_turs run just before it), which a moment of host load in one round
  # does not move.
  awk -v count="$count" '
    function median(list, k,   a, n, i, j, t) {
      n = split(list, a, " ")
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    /^round [0-9]+ sg_turs / {
      split($5, s, "="); turs += s[2]; split($6, l, "="); tursLoop += l[2]; n++
      roundTurs = s[2]; roundTursLoop = l[2]
    }
    /^round [0-9]+ / && $3 != "sg_turs" {
      for (i = 1; i <= NF; i++) {
        if ($i == "s,") { loop[$3] += $(i - 1); if (roundTursLoop > 0) ratios[$3] = ratios[$3] " " roundTursLoop / $(i - 1) }
        if ($i ~ /^process-seconds=/) { split($i, p, "="); whole[$3] += p[2]; wholeRatios[$3] = wholeRatios[$3] " " roundTurs / p[2] }
      }
      names[$3] = 1
    }
    END {
      rate = n * count / turs; rateLoop = (tursLoop > 0 ? n * count / tursLoop : 0)
      printf "  sg_turs:         loop %6.0f /s                        | whole process %6.0f /s   (%d rounds of %d)\n",
             rateLoop, rate, n, count
      for (name in names)
        printf "  yfs-tool %-7s loop %6.0f /s ratio %.2fx (median %.2fx) | whole process %6.0f /s ratio %.2fx (median %.2fx)\n",
               name":", n * count / loop[name], (rateLoop > 0 ? (n * count / loop[name]) / rateLoop : 0),
               median(ratios[name]), n * count / whole[name], (n * count / whole[name]) / rate, median(wholeRatios[name])
    }' "$work/$model.txt"
done
