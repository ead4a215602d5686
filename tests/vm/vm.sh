# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# A small Linux guest under QEMU with an emulated CD/DVD drive, for tests that need a real kernel
# SCSI stack underneath the built-in adapter. Source this file from bash; see tests/vm/README.md.
#
#   vm_prepare                    fetches the kernel and builds the guest's base image once (cached);
#                                 returns 77 with the reason on stderr when no guest can be had here
#   vm_add_binary DIR BIN [PATH]  copies a host binary and the libraries it loads into DIR, a tree
#                                 laid over the guest's root (BIN at PATH, default /usr/bin/NAME)
#   vm_run [options] [--] SCRIPT [ARG...]
#                                 boots the guest, runs SCRIPT (a host file) with /bin/sh in it and
#                                 returns its exit code; its output streams to standard output
#     -d DIR      lay DIR over the guest's root (repeatable)
#     -i ISO      the disc in the drive at start (default: an empty drive, tray closed)
#     -m MODEL    ide-cd (ATAPI on PIIX IDE, default), scsi-cd (SCSI on virtio-scsi) or none
#     -t SECS     limit for the whole run (default 120): exit 124 when QEMU had to be stopped
#     -M MB       the guest's memory (default 256); the root file system lives in it
#     -T EVENT    a QEMU trace event (repeatable); -r FILE keeps the trace there
#     -k FILE     keep the guest kernel's log there
# In the guest: PATH has /bin /sbin /usr/bin /usr/sbin, the drive is /dev/sr0 (/dev/sg0 beside it),
# stdin is /dev/null, and `vm-host 'MONITOR COMMAND'` has the host run a QEMU monitor command on
# the machine and waits for it: 'eject -f cd0', 'change cd0 /abs/host/disc.iso', 'info block'.
# Exit codes of vm_run besides the script's: 124 time limit, 125 the guest did not report (its
# kernel log follows on stderr), 2 usage.

vm_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
vm_cache=${YFS_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/yfs-updater-vm}

# Kernel modules of each host adapter, in the order they load (dependencies are added).
declare -A vm_modules=(
  [base]="sr_mod sg"
  [piix]="ata_piix"
  [virtio]="virtio_pci virtio_scsi"
)

vm__skip() { echo "vm: $*: skipped" >&2; return 77; }

# The newest linux-image-ABI-amd64 package the archive offers, as a name.
vm__kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -1
}

vm__fetch_kernel() {  # DIR: unpacks the kernel image and the modules the guest needs into DIR
  local dir=$1 pkg tmp
  command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null || { vm__skip "no apt-get/dpkg-deb to fetch a kernel"; return; }
  pkg=$(vm__kernel_package)
  if [ -z "$pkg" ] && [ "$(id -u)" -eq 0 ]; then apt-get update -qq >/dev/null 2>&1; pkg=$(vm__kernel_package); fi
  [ -n "$pkg" ] || { vm__skip "the archive offers no linux-image-amd64"; return; }
  tmp=$(mktemp -d)
  # Downloaded, never installed: the package would pull the init system and initramfs tools.
  if ! (cd "$tmp" && apt-get download -q "$pkg" >/dev/null 2>&1) || ! ls "$tmp"/*.deb >/dev/null 2>&1; then
    rm -rf "$tmp"; vm__skip "cannot download $pkg"; return
  fi
  mkdir -p "$tmp/x"
  # Only the kernel and the storage drivers: a few MB of the package's 400. (tar stops reading
  # once it has every file it was asked for, so the pipes' own status says nothing.)
  dpkg-deb --fsys-tarfile "$tmp"/*.deb | tar -t |
    grep -E '/boot/vmlinuz-|/modules\.builtin$|/kernel/drivers/(scsi|ata|cdrom|virtio)/.*\.ko' > "$tmp/list"
  dpkg-deb --fsys-tarfile "$tmp"/*.deb 2>/dev/null | tar -x -C "$tmp/x" -T "$tmp/list"
  ls "$tmp"/x/boot/vmlinuz-* >/dev/null 2>&1 || { rm -rf "$tmp"; vm__skip "cannot unpack $pkg"; return; }
  rm -rf "$dir"; mkdir -p "$dir/modules"
  cp "$tmp"/x/boot/vmlinuz-* "$dir/vmlinuz"
  local mod
  mod=$(dirname "$(find "$tmp/x" -name modules.builtin | head -1)")
  cp "$mod/modules.builtin" "$dir/modules.builtin"
  find "$mod/kernel" -name '*.ko*' -exec cp {} "$dir/modules/" \;
  for mod in "$dir"/modules/*.ko.xz; do [ -e "$mod" ] && xz -d "$mod"; done
  for mod in "$dir"/modules/*.ko.zst; do [ -e "$mod" ] && zstd -q -d --rm "$mod"; done
  echo "$pkg" > "$dir/package"
  rm -rf "$tmp"
}

vm__module_depends() {  # FILE.ko: the modules it needs, from its .modinfo strings
  tr '\0' '\n' < "$1" | sed -n 's/^depends=//p' | head -1 | tr ',' ' '
}

vm__build_base() {  # KERNELDIR OUT.cpio.gz: busybox, the modules in load order, init and vm-host
  local kdir=$1 out=$2 root group m
  root=$(mktemp -d)
  mkdir -p "$root"/{bin,sbin,usr/bin,usr/sbin,usr/lib/modules,usr/lib64,proc,sys,dev,tmp,root,etc,vm}
  ln -s usr/lib "$root/lib"; ln -s usr/lib64 "$root/lib64"
  cp /bin/busybox "$root/bin/busybox"
  for m in $(/bin/busybox --list-full); do [ -e "$root/$m" ] || ln -s /bin/busybox "$root/$m"; done
  echo 'root:x:0:0:root:/root:/bin/sh' > "$root/etc/passwd"
  declare -A loaded=()
  vm__add_module() {
    local name=${1//-/_} dep
    [ -n "${loaded[$name]:-}" ] && return 0
    loaded[$name]=1
    if [ ! -f "$kdir/modules/$name.ko" ]; then
      grep -q "/$name.ko" "$kdir/modules.builtin" || grep -q "/${name//_/-}.ko" "$kdir/modules.builtin" ||
        echo "vm: module $name is not in the kernel package" >&2
      return 0
    fi
    for dep in $(vm__module_depends "$kdir/modules/$name.ko"); do vm__add_module "$dep"; done
    cp "$kdir/modules/$name.ko" "$root/usr/lib/modules/"
    echo "$name" >> "$root/usr/lib/modules/$group.list"
  }
  for group in base piix virtio; do
    : > "$root/usr/lib/modules/$group.list"
    for m in ${vm_modules[$group]}; do vm__add_module "$m"; done
  done
  install -m 755 "$vm_here/guest/init" "$root/init"
  install -m 755 "$vm_here/guest/vm-host" "$root/bin/vm-host"
  (cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -1 > "$out.tmp" && mv "$out.tmp" "$out"
  rm -rf "$root"
}

# The kernel as an uncompressed ELF image when it carries the direct-boot entry note: QEMU then
# skips the decompression inside the guest, seconds under emulation.
vm__extract_elf() {  # VMLINUZ OUT
  local off
  command -v xz >/dev/null && command -v readelf >/dev/null || return 0
  off=$(grep -abo $'\xfd7zXZ\x00' "$1" | head -1 | cut -d: -f1)
  [ -n "$off" ] || return 0
  tail -c +$((off + 1)) "$1" | xz -dc > "$2.tmp" 2>/dev/null
  if readelf -n "$2.tmp" 2>/dev/null | grep -q 'Unknown note type: (0x00000012)'; then mv "$2.tmp" "$2"; else rm -f "$2.tmp"; fi
}

vm_prepare() {
  local t
  for t in qemu-system-x86_64 cpio gzip flock timeout; do
    command -v "$t" >/dev/null || { vm__skip "$t is missing (install the packages of scripts/install-deps.sh)"; return; }
  done
  [ -x /bin/busybox ] && ! ldd /bin/busybox >/dev/null 2>&1 || { vm__skip "no static /bin/busybox (busybox-static)"; return; }
  mkdir -p "$vm_cache" || { vm__skip "cannot create $vm_cache"; return; }
  (
    flock 9
    if [ ! -f "$vm_cache/kernel/vmlinuz" ]; then vm__fetch_kernel "$vm_cache/kernel" || exit $?; fi
    [ -f "$vm_cache/kernel/vmlinux" ] || vm__extract_elf "$vm_cache/kernel/vmlinuz" "$vm_cache/kernel/vmlinux"
    local base=$vm_cache/base.cpio.gz
    if [ ! -f "$base" ] || [ "$vm_here/guest/init" -nt "$base" ] || [ "$vm_here/guest/vm-host" -nt "$base" ] ||
       [ "$vm_here/vm.sh" -nt "$base" ] || [ "$vm_cache/kernel/vmlinuz" -nt "$base" ]; then
      vm__build_base "$vm_cache/kernel" "$base" || exit 1
    fi
  ) 9> "$vm_cache/.lock"
}

# Library paths as the guest has them: /lib and /lib64 are links into /usr there.
vm__guest_path() {
  case $1 in /lib/* | /lib64/*) echo "/usr$1" ;; *) echo "$1" ;; esac
}

vm_add_binary() {  # DIR BIN [GUEST_PATH]
  local dir=$1 bin=$2 at=${3:-/usr/bin/$(basename "$2")} lib real want
  bin=$(command -v "$bin" || echo "$bin")
  [ -f "$bin" ] || { echo "vm_add_binary: no file $bin" >&2; return 2; }
  mkdir -p "$dir$(dirname "$at")"
  cp -L "$bin" "$dir$at"
  for lib in $(ldd "$bin" 2>/dev/null | grep -oE '/[^ )]+'); do
    [ -f "$lib" ] || continue
    real=$(vm__guest_path "$(readlink -f "$lib")")
    want=$(vm__guest_path "$lib")
    mkdir -p "$dir$(dirname "$real")"
    cp -L "$lib" "$dir$real"
    if [ "$want" != "$real" ] && [ ! -e "$dir$want" ]; then mkdir -p "$dir$(dirname "$want")"; ln -s "$real" "$dir$want"; fi
  done
}

vm__quote() {  # words as one line of sh, each in single quotes
  local w out=
  for w in "$@"; do out+=" '${w//\'/\'\\\'\'}'"; done
  echo "${out# }"
}

# The host's half of the control line, the guest's third serial port (ttyS2): "host CMD" runs
# CMD on the QEMU monitor (through QMP) and answers "ok" or "ok TEXT" with the monitor's reply
# (newlines as \n), or "error TEXT"; "exit N" is the script's exit code.
vm__serve() {  # WORKDIR QEMU_PID
  local w=$1 pid=$2 line part='' cmd json reply text
  exec 7<>"$w/control.out" 8<>"$w/control.in" 5<>"$w/qmp.out" 6<>"$w/qmp.in"
  local qmp_ready=0
  local chunk last=0
  while [ $last = 0 ]; do
    # A line can arrive in pieces: what a timed-out read got is kept for the next.
    if IFS= read -r -t 0.2 chunk <&7; then
      line=$part$chunk; part=''
    else
      part+=$chunk
      kill -0 "$pid" 2>/dev/null && continue
      # QEMU has ended and every whole line it passed on is read: what is left is the last.
      [ -n "$part" ] || break
      line=$part; last=1
    fi
    line=${line%$'\r'}
    case $line in
      "host "*)
        cmd=${line#host }
        if [ $qmp_ready = 0 ]; then
          IFS= read -r -t 10 reply <&5  # the greeting
          echo '{"execute":"qmp_capabilities"}' >&6
          IFS= read -r -t 10 reply <&5
          qmp_ready=1
        fi
        json=${cmd//\\/\\\\}; json=${json//\"/\\\"}
        echo "{\"execute\":\"human-monitor-command\",\"arguments\":{\"command-line\":\"$json\"}}" >&6
        reply=
        while IFS= read -r -t 15 reply <&5; do  # events come on the same line; skipped
          case $reply in '{"return"'* | '{"error"'*) break ;; esac
        done
        case $reply in
          '{"return"'*)
            text=$(sed -n 's/^{"return": *"\(.*\)"}\r\{0,1\}$/\1/p' <<<"$reply")
            text=${text//\\r/}; text=${text%\\n}
            echo "[host] $cmd${text:+: ${text//\\n/ | }}"
            echo "ok${text:+ $text}" >&8 ;;
          *) echo "[host] $cmd: monitor error: $reply"; echo "error $reply" >&8 ;;
        esac ;;
      "exit "*) echo "${line#exit }" > "$w/rc" ;;
    esac
  done
  exec 5>&- 6>&- 7>&- 8>&-
}

vm_run() {
  local dirs=() iso='' model=ide-cd limit=120 memory=256 traces=() tracefile='' klog='' o OPTIND=1
  while getopts "d:i:m:t:M:T:r:k:" o; do
    case $o in
      d) dirs+=("$OPTARG") ;; i) iso=$OPTARG ;; m) model=$OPTARG ;; t) limit=$OPTARG ;; M) memory=$OPTARG ;;
      T) traces+=(-trace "$OPTARG") ;; r) tracefile=$OPTARG ;; k) klog=$OPTARG ;;
      *) echo "vm_run: see tests/vm/vm.sh for the options" >&2; return 2 ;;
    esac
  done
  shift $((OPTIND - 1))
  [ $# -ge 1 ] && [ -f "$1" ] || { echo "vm_run: no guest script given" >&2; return 2; }
  [ -z "$iso" ] || [ -f "$iso" ] || { echo "vm_run: no disc image $iso" >&2; return 2; }
  local w d
  w=$(mktemp -d)
  mkdir -p "$w/x/vm"
  for d in "${dirs[@]}"; do cp -a "$d/." "$w/x/" || { rm -rf "$w"; return 2; }; done
  cp "$1" "$w/x/vm/script"; shift
  echo "exec sh /vm/script $(vm__quote "$@")" > "$w/x/vm/run"
  (cd "$w/x" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -1 > "$w/extra.cpio.gz"
  cat "$vm_cache/base.cpio.gz" "$w/extra.cpio.gz" > "$w/initrd"

  local drive="if=none,id=cd0,media=cdrom,readonly=on" hba dev=()
  [ -z "$iso" ] || drive+=",format=raw,file=$(readlink -f "$iso")"
  # shellcheck disable=SC2054 # the commas belong to the device options
  case $model in
    ide-cd) hba=piix; dev=(-drive "$drive" -device ide-cd,drive=cd0,bus=ide.1,unit=0) ;;
    scsi-cd) hba=virtio; dev=(-drive "$drive" -device virtio-scsi-pci,id=scsi0 -device scsi-cd,drive=cd0,bus=scsi0.0,scsi-id=0,lun=0) ;;
    none) hba=none ;;
    *) echo "vm_run: unknown drive model $model" >&2; rm -rf "$w"; return 2 ;;
  esac
  local kernel=$vm_cache/kernel/vmlinux
  [ -f "$kernel" ] || kernel=$vm_cache/kernel/vmlinuz
  mkfifo "$w/control.in" "$w/control.out" "$w/qmp.in" "$w/qmp.out"
  # ttyS0: the kernel's log; ttyS1: the script's output, to our standard output; ttyS2: control.
  timeout -k 5 "$limit" qemu-system-x86_64 -machine pc,accel=tcg -cpu max -smp 1 -m "$memory" \
    -nodefaults -no-user-config -no-reboot -display none \
    -kernel "$kernel" -initrd "$w/initrd" \
    -append "console=ttyS0 ${YFS_VM_KERNEL_LOG:-quiet loglevel=4} panic=-1 mitigations=off i8042.noaux i8042.nokbd vm.hba=$hba" \
    -serial "file:$w/kernel.log" -chardev stdio,id=out,signal=off -serial chardev:out \
    -chardev "pipe,id=control,path=$w/control" -serial chardev:control \
    -chardev "pipe,id=qmp,path=$w/qmp" -mon chardev=qmp,mode=control \
    "${dev[@]}" "${traces[@]}" ${tracefile:+-D "$w/trace.log"} </dev/null 2>"$w/qemu.err" &
  local pid=$! rc
  (vm__serve "$w" "$pid")  # in a subshell: the caller's file descriptors stay as they are
  wait "$pid"; rc=$?
  [ -z "$tracefile" ] || cp "$w/trace.log" "$tracefile" 2>/dev/null
  [ -z "$klog" ] || tr -d '\r' < "$w/kernel.log" > "$klog"
  if [ $rc = 124 ] || [ $rc = 137 ]; then
    echo "vm_run: the guest ran out of its ${limit} s" >&2; rc=124
  elif [ -s "$w/rc" ]; then
    rc=$(cat "$w/rc")
  else
    echo "vm_run: the guest did not report (QEMU exit $rc)" >&2
    sed 's/^/qemu: /' "$w/qemu.err" >&2
    tr -d '\r' < "$w/kernel.log" | tail -30 >&2
    rc=125
  fi
  rm -rf "$w"
  return "$rc"
}
