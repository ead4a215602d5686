#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Without /proc the executable's folder cannot be found. The provider library must then not be
# taken from the working directory: a WNASPI32.DLL planted there is never loaded.
# Usage: no_proc_provider.sh YFS_TOOL SIM_PROVIDER   (exit 77: no private mount namespace here)
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$1" "$dir/yfs-tool"
cp "$2" "$dir/WNASPI32.DLL"
printf '[drive]\naddress=0:0:0\nvendor=PLANTED\nproduct=PROVIDER\n' > "$dir/wnaspi32-sim.ini"
cd "$dir"

# With /proc, the tool beside the library loads it: the planted drive is listed.
with=$(./yfs-tool drives 2>&1)
grep -q 'PLANTED' <<<"$with" || { echo "FAIL: the provider beside the tool is not loaded:"; echo "$with"; exit 1; }

unshare --mount --propagation private true 2>/dev/null || { echo "no private mount namespace: skipped"; exit 77; }
# The exit status is not judged: a sanitizer build's leak check fails without /proc by itself.
without=$(unshare --mount --propagation private sh -c 'umount -l /proc && ./yfs-tool drives' 2>&1)
grep -q 'No CD-ROM Drive detected\|built-in adapter' <<<"$without" ||
  { echo "FAIL: yfs-tool drives did not run without /proc:"; echo "$without"; exit 1; }
if grep -q 'PLANTED\|WNASPI32' <<<"$without"; then
  echo "FAIL: without /proc the library in the working directory was loaded:"; echo "$without"; exit 1
fi
echo "ok: without /proc no provider is loaded from the working directory"
