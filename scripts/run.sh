#!/usr/bin/env bash
# The main job: installs what is missing, builds, puts sample disks made by
# sectorix-drive itself in the emulated drives (a TI-99/4A DS/DD 40-track
# disk in A:, a DOS 1.44 MB disk in B:) and starts the wizard on them, or
# kestre with the argument "kestre" (further arguments go to the program),
# which gets a TI-99/4A DS/SD disk with files and subdirectories in A:.
# The media live in $HOME/.local/share/sectorix; the drives configuration in
# SECTORIX_DRIVES, else the user's configuration folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export BUILD_DIR=${BUILD_DIR:-build}
bash scripts/build.sh

tool="$BUILD_DIR/cli/drive/sectorix-drive"
media="${XDG_DATA_HOME:-$HOME/.local/share}/sectorix"
mkdir -p "$media"

if [ ! -f "$media/sample-ti-dsdd40.img" ]; then
  "$tool" new "$media/sample-ti-dsdd40.img" --format 0x0F109947
fi
if [ ! -f "$media/sample-dos-1440k.img" ]; then
  "$tool" new "$media/sample-dos-1440k.img" --format 0x0F101440
fi
"$tool" driver --installed yes
"$tool" drive A: --present yes --kind 5.25hd
"$tool" drive B: --present yes --kind 3.5hd
"$tool" insert A: "$media/sample-ti-dsdd40.img" --format 0x0F109947
"$tool" insert B: "$media/sample-dos-1440k.img" --format 0x0F101440
if [ "${1:-}" = "kestre" ]; then
  # kestre lists files: a TI disk with files and subdirectories in A:,
  # written by the script that makes the tests' TI disks.
  if [ ! -f "$media/ti-samples/subdirs.raw" ]; then
    python3 tests/kestre/fixtures/make_ti_disks.py "$media/ti-samples"
  fi
  "$tool" drive A: --present yes --kind 5.25dd
  "$tool" insert A: "$media/ti-samples/subdirs.raw" --format 0x0F109942
fi
"$tool" status

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the programs need one (run this in a desktop session)." >&2
  exit 1
fi
if [ "${1:-}" = "kestre" ]; then
  shift
  exec "$BUILD_DIR/kestre/kestre" "$@"
fi
exec "$BUILD_DIR/wizard/sectorix-wizard" "$@"
