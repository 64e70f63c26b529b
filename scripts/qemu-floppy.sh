#!/usr/bin/env bash
# Runs a command of the suite on a real floppy drive, in a virtual machine:
#
#   scripts/qemu-floppy.sh --floppy IMAGE [--readonly] [--empty] --out DIR -- COMMAND [ARG...]
#
# Boots Debian's own kernel (from the linux-image-amd64 package, unpacked
# with dpkg-deb into a cache folder, never installed) with its floppy.ko in
# qemu-system-x86_64, IMAGE in QEMU's floppy controller as drive A:
# (--readonly: write-protected; --empty: the drive without a disk, IMAGE
# only telling its type), and runs COMMAND there as root with the suite's
# programs on the PATH, the real drives chosen (SECTORIX_REAL_DRIVES=yes)
# and DIR, shared with the host over 9p, as its current folder. Prints
# COMMAND's output and exits with its status; IMAGE then holds what the
# command wrote. The initramfs is busybox-static with the programs and the
# shared libraries they need.
#
# Environment: SECTORIX_BUILD (the build folder the programs come from,
# default build), SECTORIX_CACHE (default: $XDG_CACHE_HOME/sectorix, else
# ~/.cache/sectorix), QEMU_FLOPPY_TIMEOUT (seconds, default 600). KVM is
# used where /dev/kvm works, TCG otherwise.
set -euo pipefail

say() { echo "qemu-floppy: $*" >&2; }
fail() { say "$*"; exit 125; }

here=$(cd "$(dirname "$0")/.." && pwd)
build=${SECTORIX_BUILD:-$here/build}
cache=${SECTORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sectorix}
timeout_s=${QEMU_FLOPPY_TIMEOUT:-600}

image="" out="" readonly=0 empty=0
while [ $# -gt 0 ]; do
  case "$1" in
    --floppy) image=${2:?--floppy needs an image}; shift 2 ;;
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --readonly) readonly=1; shift ;;
    --empty) empty=1; shift ;;
    --) shift; break ;;
    *) fail "unknown option $1 (usage: --floppy IMAGE [--readonly] [--empty] --out DIR -- COMMAND [ARG...])" ;;
  esac
done
[ -n "$image" ] || fail "no --floppy IMAGE"
[ -n "$out" ] || fail "no --out DIR"
[ $# -gt 0 ] || fail "no COMMAND after --"
[ -f "$image" ] || fail "no such image: $image"
[ -d "$out" ] || fail "no such folder: $out"
command -v qemu-system-x86_64 >/dev/null || fail "no qemu-system-x86_64: install qemu-system-x86"
busybox=$(command -v busybox || true)
[ -n "$busybox" ] && file -L "$busybox" | grep -q 'statically linked' ||
  fail "no static busybox: install busybox-static"
for p in sectorix sectorix-drive; do
  [ -x "$build/cli/${p#sectorix-}/$p" ] || [ -x "$build/cli/sectorix/$p" ] ||
    fail "no $p in $build: build the suite first"
done

# The QEMU drive type the image's size asks for, and the image as QEMU
# reads it (a raw sector image of one of the sizes its controller holds).
size=$(stat -c %s "$image")
case "$size" in
  368640) fdtype=120 ;;   # 360 kB in a 1.2 MB drive
  737280) fdtype=144 ;;   # 720 kB in a 1.44 MB drive
  1228800) fdtype=120 ;;
  1474560) fdtype=144 ;;
  2949120) fdtype=288 ;;
  *) fail "QEMU's controller holds 360 kB, 720 kB, 1.2 MB, 1.44 MB and 2.88 MB images, not $size bytes" ;;
esac

# Debian's kernel: the version linux-image-amd64 depends on, unpacked once.
mkdir -p "$cache"
kpkg=$(apt-cache depends linux-image-amd64 2>/dev/null |
  sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n1)
[ -n "$kpkg" ] || fail "apt-cache knows no linux-image-amd64 (run apt-get update)"
kroot="$cache/kernel/$kpkg"
if [ ! -f "$kroot/.unpacked" ] || [ ! -d "$kroot/tree" ]; then
  say "fetching $kpkg"
  rm -rf "$kroot"
  mkdir -p "$kroot/deb"
  (cd "$kroot/deb" && apt-get download -q "$kpkg" >&2) || fail "apt-get download $kpkg failed"
  dpkg-deb -x "$kroot"/deb/*.deb "$kroot/tree"
  rm -rf "$kroot/deb"
  touch "$kroot/.unpacked"
fi
vmlinuz=$(ls "$kroot"/tree/boot/vmlinuz-* | head -n1)
kver=${vmlinuz##*/vmlinuz-}
moddir="$kroot/tree/lib/modules/$kver"
[ -f "$moddir/modules.order" ] || fail "no modules.order in $moddir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rootfs="$work/root"
mkdir -p "$rootfs"/{bin,sbin,suite/bin,lib/modules,proc,sys,dev,out,ctl,tmp}

# Modules with what they depend on (their .modinfo "depends=", read with
# objcopy, as the package carries no modules.dep), in load order.
declare -A loaded=()
modlist=()
module_path() { grep -E "/$1\.ko(\.xz)?\$" "$moddir/modules.order" | head -n1; }
add_module() {
  local name=$1 rel dep deps
  [ -n "${loaded[$name]:-}" ] && return
  loaded[$name]=1
  rel=$(module_path "$name")
  [ -n "$rel" ] || rel=$(module_path "${name//_/-}")
  if [ -z "$rel" ]; then
    grep -qE "/$name\.ko\$" "$moddir/modules.builtin" || fail "no module $name in $kpkg"
    return
  fi
  deps=$(objcopy -O binary -j .modinfo "$moddir/$rel" /dev/stdout | tr '\0' '\n' |
    sed -n 's/^depends=//p' | tr ',' ' ')
  for dep in $deps; do add_module "$dep"; done
  modlist+=("$rel")
}
for m in floppy virtio_pci 9pnet_virtio 9p; do add_module "$m"; done
: > "$rootfs/lib/modules/order"
for rel in "${modlist[@]}"; do
  name=${rel##*/}
  case "$name" in
    *.xz) xz -dc "$moddir/$rel" > "$rootfs/lib/modules/${name%.xz}"; name=${name%.xz} ;;
    *) cp "$moddir/$rel" "$rootfs/lib/modules/$name" ;;
  esac
  echo "$name" >> "$rootfs/lib/modules/order"
done

# busybox, the programs and every shared library they load.
cp "$busybox" "$rootfs/bin/busybox"
# Without their debugging sections, which would not fit the machine's memory.
objcopy --strip-debug "$build/cli/sectorix/sectorix" "$rootfs/suite/bin/sectorix"
objcopy --strip-debug "$build/cli/drive/sectorix-drive" "$rootfs/suite/bin/sectorix-drive"
for exe in "$rootfs"/suite/bin/*; do
  ldd "$exe" | awk '/=> \//{print $3} /^\t\//{print $1}' | while read -r lib; do
    mkdir -p "$rootfs$(dirname "$lib")"
    cp -L "$lib" "$rootfs$lib"
  done
done

# The command, each word quoted for the guest's shell.
quoted=""
for a in "$@"; do quoted+=" '${a//\'/\'\\\'\'}'"; done
cat > "$rootfs/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/suite/bin:/bin:/sbin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in \$(cat /lib/modules/order); do insmod /lib/modules/\$m || echo "insmod \$m failed" >&2; done
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 ctl /ctl
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 out /out
i=0; while [ ! -e /dev/fd0 ] && [ \$i -lt 50 ]; do sleep 0.1; i=\$((i+1)); done
export HOME=/tmp SECTORIX_REAL_DRIVES=yes
cd /out
(${quoted# }) >/ctl/stdout 2>/ctl/stderr </dev/null
echo \$? >/ctl/status
sync
reboot -f
EOF
chmod +x "$rootfs/init"
(cd "$rootfs" && find . | cpio -o -H newc --quiet | gzip -1) > "$work/initrd.gz"

drive="if=floppy,index=0"
if [ "$empty" = 0 ]; then
  drive+=",format=raw,file=$image"
  [ "$readonly" = 1 ] && drive+=",readonly=on"
fi
mkdir -p "$work/ctl"
accel=(-accel tcg)
if [ "${QEMU_FLOPPY_ACCEL:-tcg}" = kvm ]; then accel=(-accel kvm -accel tcg); fi
if ! timeout "$timeout_s" qemu-system-x86_64 "${accel[@]}" -M pc -m 512 -nographic -no-reboot \
  -kernel "$vmlinuz" -initrd "$work/initrd.gz" \
  -append "console=ttyS0 ${QEMU_FLOPPY_APPEND:-quiet loglevel=1} panic=-1" -nic none \
  -global isa-fdc.fdtypeA="$fdtype" -drive "$drive" \
  -fsdev local,id=ctl,path="$work/ctl",security_model=none \
  -device virtio-9p-pci,fsdev=ctl,mount_tag=ctl \
  -fsdev local,id=out,path="$(cd "$out" && pwd)",security_model=none \
  -device virtio-9p-pci,fsdev=out,mount_tag=out \
  > "$work/console" 2>&1; then
  cat "$work/console" >&2
  for f in stdout stderr status; do [ -f "$work/ctl/$f" ] && { say "$f:"; cat "$work/ctl/$f" >&2; }; done
  fail "the virtual machine did not end by itself"
fi
if [ ! -f "$work/ctl/status" ]; then
  cat "$work/console" >&2
  fail "the command did not run in the virtual machine"
fi
cat "$work/ctl/stdout"
cat "$work/ctl/stderr" >&2
exit "$(cat "$work/ctl/status")"
