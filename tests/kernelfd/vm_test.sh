#!/usr/bin/env bash
# The suite on a real floppy drive: the kernel's floppy driver in a virtual
# machine (scripts/qemu-floppy.sh), one boot per case:
#   read-write  detection finds the format, a read equals the image byte for
#               byte, a write changes exactly the image's bytes
#   format      a format lays down every track in the format's geometry, and
#               a read then gives the disk
#   readonly    a write-protected disk gives the write-protect message and
#               keeps every byte
#   empty       an empty drive gives the no-disk message
# Usage: vm_test.sh CASE BUILD_DIR
set -euo pipefail
case_name=$1
export SECTORIX_BUILD=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
vm="$here/scripts/qemu-floppy.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$work/out"
mkdir -p "$out"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Random bytes of a given size, the same for the same seed.
bytes() { python3 -c "import random,sys; random.seed($2); sys.stdout.buffer.write(random.randbytes($1))"; }

case "$case_name" in
  read-write)
    bytes 1474560 1 > "$work/disk.img"
    cp "$work/disk.img" "$out/original.img"
    # The same disk with a few sectors changed, on both heads and the last track.
    python3 - "$work/disk.img" "$out/changed.img" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for sector in (0, 17, 18, 1000, 2879):
    data[sector * 512:(sector + 1) * 512] = bytes([sector % 251]) * 512
open(sys.argv[2], "wb").write(data)
PY
    cat > "$out/checks.sh" <<'SH'
set -e
sectorix detect A: > detect.txt
sectorix read A: read.img
cmp read.img original.img
sectorix write --yes A: changed.img
sectorix read A: again.img
cmp again.img changed.img
echo checks passed
SH
    "$vm" --floppy "$work/disk.img" --out "$out" -- sh checks.sh
    grep -q "Format: dos-35-1440 (2)" "$out/detect.txt" || fail "detection: $(cat "$out/detect.txt")"
    cmp "$work/disk.img" "$out/changed.img" || fail "the image is not what was written"
    ;;
  format)
    bytes 737280 2 > "$work/disk.img"
    cat > "$out/checks.sh" <<'SH'
set -e
SECTORIX_KERNELFD_TRACE=1 sectorix format --yes --format dos-35-720 A: 2> trace.txt
sectorix read --format dos-35-720 A: formatted.img
echo checks passed
SH
    "$vm" --floppy "$work/disk.img" --out "$out" -- sh checks.sh
    # Every track of the format laid down by the kernel, in the disk's order.
    expected=$(for c in $(seq 0 79); do echo "FDFMTTRK $c/0 = 0"; echo "FDFMTTRK $c/1 = 0"; done)
    [ "$(grep -o 'FDFMTTRK .*' "$out/trace.txt")" = "$expected" ] ||
      fail "the tracks formatted: $(grep FDFMT "$out/trace.txt" | head)"
    grep -q "FDSETPRM sect 9 head 2 track 80 stretch 0 rate 2 " "$out/trace.txt" ||
      fail "not the 720 kB geometry: $(grep FDSETPRM "$out/trace.txt" | head -3)"
    # QEMU's controller keeps a sector's bytes through a format, so the
    # read after it gives the image as it is.
    cmp "$out/formatted.img" "$work/disk.img" || fail "the read after the format is not the disk"
    ;;
  readonly)
    bytes 1474560 3 > "$work/disk.img"
    cp "$work/disk.img" "$work/before.img"
    bytes 1474560 4 > "$out/other.img"
    status=0
    "$vm" --floppy "$work/disk.img" --readonly --out "$out" -- \
      sectorix write --yes A: other.img > "$work/said" 2>&1 || status=$?
    [ "$status" != 0 ] || fail "a write to a write-protected disk succeeded"
    grep -q "The media is write protected." "$work/said" || fail "no write-protect message: $(cat "$work/said")"
    cmp "$work/disk.img" "$work/before.img" || fail "the write-protected disk changed"
    ;;
  empty)
    bytes 1474560 5 > "$work/disk.img"
    status=0
    "$vm" --floppy "$work/disk.img" --empty --out "$out" -- \
      sectorix read --no --format dos-35-1440 A: none.img > "$work/said" 2>&1 || status=$?
    [ "$status" != 0 ] || fail "a read of an empty drive succeeded"
    grep -q "The device is not ready." "$work/said" || fail "no no-disk message: $(cat "$work/said")"
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "$case_name: passed"
