#!/usr/bin/env bash
# Pictures of every page and dialog of a wizard run, and of kestre's main
# window, catalog, about and options windows and its image mender, into
# docs/screenshots/: the real windows on emulated drives (TI-99/4A disks in
# A:, a DOS disk in B:) or image files, driven by the tour programs under
# Xvfb and pictured with ImageMagick.
# The Windows programs' pictures (*-windows.png) come from their runs under
# Wine: PICTURES=docs/screenshots bash scripts/wine-checks.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target wizard_tour kestre_tour kestre_mender_tour

out=docs/screenshots
mkdir -p "$out"
find "$out" -name '*.png' ! -name '*-windows.png' -delete
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tour=("$BUILD_DIR/tests/wizard/wizard_tour" "$out")
# The file page shows the home folder. Where the system lets us, it is a
# neutral /home/collector on a private /home, so that no folder of this
# machine appears in the pictures; otherwise the tour's own scratch folder.
if unshare --mount --map-root-user true 2>/dev/null; then
  tour=(unshare --mount --map-root-user sh -c \
    'mount -t tmpfs tmpfs /home && mkdir /home/collector && exec "$@" /home/collector' \
    sh "${tour[@]}")
fi
HOME="$scratch" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" "${tour[@]}"
HOME="$scratch" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/tests/kestre/gui/kestre_tour" "$out"
HOME="$scratch" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/tests/kestre/mender/kestre_mender_tour" "$out"
