#!/usr/bin/env bash
# Puts sample disks made by the suite's own tools in the emulated drives:
# A: a 5.25" DD 40-track drive holding a TI-99/4A DS/DD 40-track disk with
# files (ti-dsdd-40), B: a 3.5" HD drive holding a formatted DOS 1.44 MB disk
# (dos-35-1440). With "kestre", A: holds a TI-99/4A DS/SD disk with files and
# subdirectories instead. The README's examples run on these drives.
# The drives configuration is SECTORIX_DRIVES, else the user's configuration
# folder; the media stay in MEDIA, where the drives work on them in place.
#
# usage: sample-drives.sh SECTORIX-DRIVE MEDIA [kestre]
set -euo pipefail
tool=$1
media=$2
here="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$media"

if [ ! -f "$media/ti-samples/sample.raw" ]; then
  python3 "$here/tests/kestre/fixtures/make_ti_disks.py" "$media/ti-samples"
fi
if [ ! -f "$media/sample-dos-1440k.img" ]; then
  "$tool" new "$media/sample-dos-1440k.img" --format dos-35-1440
fi
"$tool" driver --installed yes
"$tool" drive A: --present yes --kind 5.25dd
"$tool" drive B: --present yes --kind 3.5hd
# Raw images in the drive's own order (.raw names no other layout), worked on
# in place: they are the drives' own media.
if [ "${3:-}" = "kestre" ]; then
  "$tool" insert A: "$media/ti-samples/subdirs.raw" --format ti-dssd-40 --in-place
else
  "$tool" insert A: "$media/ti-samples/sample.raw" --format ti-dsdd-40 --in-place
fi
"$tool" insert B: "$media/sample-dos-1440k.img" --format dos-35-1440 --in-place
