#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs inside the guest (see update_vm_test.sh): `yfs-updater --console --yes FILE` once per
# firmware, each run starting with a disc in the drive and its tray closed. When the run opens the
# tray, the disc is taken out of the open tray from outside, as a user would; the run answers the
# question itself, closes the tray and goes on to flash.
# Usage: update_guest.sh HOST_DISC_IMAGE 'NAME=OPTION FILE'...   (OPTION: --yes or -y)
set -u
disc=$1; shift
out=/tmp/run.txt
err=/tmp/run.err

tray() {  # the tray's state as the host's monitor sees it: open, closed or unknown
  case $(vm-host 'info block') in
    *"tray open"*) echo open ;;
    *"tray closed"*) echo closed ;;
    *) echo unknown ;;
  esac
}

# Puts the disc back when it is gone, then lets the drive report the change before the run starts.
disc_in() {
  case $(vm-host 'info block') in
    *"not inserted"*) vm-host "change cd0 $disc" > /dev/null || echo "[guest] the disc could not be put back" ;;
  esac
  yfs-tool drive 0 ready ready ready > /dev/null 2>&1
}

for job in "$@"; do
  name=${job%%=*} job=${job#*=}
  yes=${job%% *} file=${job#* }
  disc_in
  echo "=== $name ($yes): tray $(tray), $(yfs-tool drive 0 status | sed -n 's/^status: //p')"
  : > $out; : > $err
  # Appending, both the updater and this script: the guest's own lines land where they happened.
  yfs-updater --console "$yes" "$file" >> $out 2>> $err &
  pid=$!
  # Once the run has opened the tray, the disc is taken out; a run that never opens it ends alone.
  waited=0 pulled=0
  while kill -0 $pid 2>/dev/null && [ $waited -lt 1200 ]; do
    if [ $pulled = 0 ] && grep -q '^log: Opening the tray!$' $out && [ "$(tray)" = open ]; then
      vm-host 'eject -f cd0' > /dev/null && echo "[guest] the disc taken out of the open tray" >> $out
      pulled=1
    fi
    sleep 0.1; waited=$((waited + 1))
  done
  if kill -0 $pid 2>/dev/null; then
    echo "[guest] the run still goes on after 120 s: stopped" >> $out
    kill $pid
  fi
  wait $pid
  rc=$?
  cat $out
  sed 's/^/stderr: /' $err
  echo "exit: $rc"
  echo "after: tray $(tray)"
done
