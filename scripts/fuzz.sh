#!/usr/bin/env bash
# Builds the libFuzzer targets under ASan and UBSan and fuzzes the firmware parsers for the
# given number of seconds (default 60), starting from seeds made with the maker's tool.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target firmware_fuzz yfs-tool
bin=build/fuzz/src
corpus=build/fuzz/corpus
mkdir -p "$corpus"
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
"$bin/yfs-tool" make-image -o "$seeds/raw" --size 0x8000 --model "YOVA    DVD-RW YD-1608  " --revision 1.07 \
  --vendor-info 050728 --hw-block A3 --second-revision 2.00 >/dev/null
"$bin/yfs-tool" build -o "$corpus/scrambled.yfs" --image "$seeds/raw" --stride 0x2000 --scramble --atapi-type 7 \
  --reserve 0x100,0x20
head -c 32768 "$seeds/raw" | tail -c 32767 | (printf '\x5A'; cat) > "$seeds/bank"
"$bin/yfs-tool" build -o "$corpus/older.yfs" --format 1 --bank "$seeds/bank" --scramble
"$bin/yfs-tool" build-cvt -o "$corpus/image.cvt" --ident "Philips CDD" --data "$seeds/raw" --first-word 1
# ASan's leak check is left to the test builds; the fuzzer looks for bad reads and crashes.
ASAN_OPTIONS=detect_leaks=0 build/fuzz/fuzz/firmware_fuzz -max_total_time="$seconds" -max_len=65536 \
  -rss_limit_mb=4096 -print_final_stats=1 "$corpus"
