#!/usr/bin/env bash
# Under a virtual X display: the updater started twice shows one window, titled with the caption
# its settings give, and the second process ends by itself.
# Usage: two_instances.sh UPDATER SIM_PROVIDER   (run inside xvfb-run)
set -u
caption="Yova Flash YFS3 Utility v5.04f 2005/07/28"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
# A copy of the updater with one simulated drive beside it, so it opens ready in file mode.
cp "$1" "$runtime/yfs-updater"
cp "$2" "$runtime/WNASPI32.DLL"
printf '[drive]\naddress=0:0:0\nvendor=YOVA\nproduct=DVD-RW YD-1608\nrevision=1.07\ndisc=1\n' \
  > "$runtime/wnaspi32-sim.ini"
updater=$runtime/yfs-updater
first=""
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT

windows() { xwininfo -root -tree 2>/dev/null | grep -c "\"$caption\"" ; }

"$updater" 2>/dev/null &
first=$!
# Wait, in short steps and for at most ten seconds, until the first window is mapped.
for _ in $(seq 100); do
  [ "$(windows)" -ge 1 ] && break
  sleep 0.1
done
[ "$(windows)" -eq 1 ] || { echo "FAIL: the first instance shows no window titled \"$caption\""; exit 1; }

timeout 20 "$updater" 2>/dev/null
status=$?
[ $status -eq 0 ] || { echo "FAIL: the second instance did not end by itself (status $status)"; exit 1; }
kill -0 "$first" 2>/dev/null || { echo "FAIL: the first instance is gone"; exit 1; }
[ "$(windows)" -eq 1 ] || { echo "FAIL: $(windows) windows titled \"$caption\""; exit 1; }
echo "one window titled \"$caption\"; the second instance ended by itself"
