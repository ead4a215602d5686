#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets under ASan and UBSan and shares the given number of seconds
# (default 60) between them: firmware files, the parameter text, updater executables for the
# packaging step, drive replies with the simulated provider's configuration text, and flash
# backups with their descriptions. Each target
# starts from the seeds in fuzz/corpus/TARGET and keeps what it finds in build/fuzz/corpus/TARGET.
# The time a target leaves unused (it stopped at a crash) goes to the targets after it. At the
# end one line per target: executions, executions a second, coverage, and crashes (the inputs
# are kept in build/fuzz/artifacts/TARGET). Exit status 1 when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(firmware_fuzz parameters_fuzz payload_fuzz drive_reply_fuzz backup_fuzz)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"
logs=build/fuzz/logs
mkdir -p "$logs"

deadline=$(( $(date +%s) + seconds ))
left=${#targets[@]}
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  artifacts=build/fuzz/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  share=$(( ($deadline - $(date +%s)) / left ))
  (( share > 0 )) || share=1
  left=$(( left - 1 ))
  echo "== $target: ${share}s"
  touch "$logs/$target.start"
  # ASan's leak check is left to the test builds. The input length is not grown step by step
  # (-len_control=0): the executable and firmware inputs are only interesting when long.
  status=0
  ASAN_OPTIONS=detect_leaks=0 "build/fuzz/fuzz/$target" -max_total_time="$share" -max_len=65536 -len_control=0 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "fuzz/corpus/$target" \
    >"$logs/$target.log" 2>&1 || status=$?
  tail -n 3 "$logs/$target.log" | grep -v '^stat::' || true
  echo "$status" >"$logs/$target.status"
done

echo "== summary (logs in $logs)"
printf '%-18s %12s %8s %6s %6s %s\n' target executions exec/s cov ft crashes
failed=0
for target in "${targets[@]}"; do
  log=$logs/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  # Slow inputs are kept as well (slow-unit-*), but are no crash.
  crashes=$(find "build/fuzz/artifacts/$target" -type f -newer "$logs/$target.start" \
              \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' -o -name 'timeout-*' \) | wc -l)
  status=$(cat "$logs/$target.status")
  [[ "$status" == 0 ]] || failed=1
  note=$crashes
  [[ "$status" == 0 ]] || note="$crashes (exit $status: see $log)"
  printf '%-18s %12s %8s %6s %6s %s\n' "$target" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$note"
done
exit $failed
