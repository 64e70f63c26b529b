#!/usr/bin/env bash
# The main job for now: installs what is missing, builds, puts a freshly
# formatted DOS 1.44 MB disk (made by sectorix-drive itself) in emulated
# drive A: and a TI-99/4A DS/DD 40-track disk in B:, and shows the drives.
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

if [ ! -f "$media/sample-dos-1440k.img" ]; then
  "$tool" new "$media/sample-dos-1440k.img" --format 0x0F101440
fi
if [ ! -f "$media/sample-ti-dsdd40.img" ]; then
  "$tool" new "$media/sample-ti-dsdd40.img" --format 0x0F109947
fi
"$tool" drive A: --present yes --kind 3.5hd
"$tool" drive B: --present yes --kind 5.25hd
"$tool" insert A: "$media/sample-dos-1440k.img" --format 0x0F101440
"$tool" insert B: "$media/sample-ti-dsdd40.img" --format 0x0F109947
"$tool" status
