#!/usr/bin/env bash
# Builds the libFuzzer targets under ASan and UBSan and shares the given number of seconds
# (default 60) between them: firmware files, the parameter text, updater executables for the
# packaging step, and drive replies. Seeds are made with the maker's tool.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(firmware_fuzz parameters_fuzz payload_fuzz drive_reply_fuzz)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}" yfs-tool
bin=build/fuzz/src
corpus=build/fuzz/corpus
for target in "${targets[@]}"; do mkdir -p "$corpus/$target"; done
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT

# Firmware files.
"$bin/yfs-tool" make-image -o "$seeds/raw" --size 0x8000 --model "YOVA    DVD-RW YD-1608  " --revision 1.07 \
  --vendor-info 050728 --hw-block A3 --second-revision 2.00 >/dev/null
"$bin/yfs-tool" build -o "$corpus/firmware_fuzz/scrambled.yfs" --image "$seeds/raw" --stride 0x2000 --scramble \
  --atapi-type 7 --reserve 0x100,0x20
head -c 32768 "$seeds/raw" | tail -c 32767 | (printf '\x5A'; cat) > "$seeds/bank"
"$bin/yfs-tool" build -o "$corpus/firmware_fuzz/older.yfs" --format 1 --bank "$seeds/bank" --scramble
"$bin/yfs-tool" build-cvt -o "$corpus/firmware_fuzz/image.cvt" --ident "Philips CDD" --data "$seeds/raw" --first-word 1
# The parameter text: the built-in lines.
"$bin/yfs-tool" defaults "$corpus/parameters_fuzz/defaults.ini"
# Executables: a few bytes around a marker; the target also damages the real payload layout.
printf 'MZ\x14CVT FILE BUFFER\x00\x00\x11\x00' > "$corpus/payload_fuzz/marker.bin"
printf '\x00\x00\x10\x00PARAMETER BUFFER' > "$corpus/payload_fuzz/layout.bin"
# Drive replies: 36 INQUIRY bytes, then a hardware-ID block.
{ printf '\x24\x00\x05\x80\x00\x32\x1f\x00\x00\x00YOVA    DVD-RW YD-1608  1.07'
  printf 'YOVA\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00HWA3'; } > "$corpus/drive_reply_fuzz/yova.bin"

# Each target gets its share of the time; ASan's leak check is left to the test builds.
share=$(( seconds / ${#targets[@]} ))
(( share > 0 )) || share=1
for target in "${targets[@]}"; do
  echo "== $target: ${share}s"
  ASAN_OPTIONS=detect_leaks=0 "build/fuzz/fuzz/$target" -max_total_time="$share" -max_len=65536 \
    -rss_limit_mb=4096 -print_final_stats=1 "$corpus/$target"
done
