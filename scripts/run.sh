#!/usr/bin/env bash
# The main job: installs what is missing, builds, puts sample disks made by
# the suite's own tools in the emulated drives (scripts/sample-drives.sh: a
# TI-99/4A DS/DD 40-track disk with files in A:, a DOS 1.44 MB disk in B:)
# and starts the wizard on them, or kestre with the argument "kestre"
# (further arguments go to the program), which gets a TI-99/4A DS/SD disk
# with files and subdirectories in A:.
# The media live in $HOME/.local/share/sectorix; the drives configuration in
# SECTORIX_DRIVES, else the user's configuration folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export BUILD_DIR=${BUILD_DIR:-build}
bash scripts/build.sh

tool="$BUILD_DIR/cli/drive/sectorix-drive"
media="${XDG_DATA_HOME:-$HOME/.local/share}/sectorix"
bash scripts/sample-drives.sh "$tool" "$media" "${1:-}"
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
