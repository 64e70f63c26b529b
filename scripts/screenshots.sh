#!/usr/bin/env bash
# Pictures of every page and dialog of a wizard run, into docs/screenshots/:
# the real program on emulated drives (a TI-99/4A disk in A:, a DOS disk in
# B:), driven by the tour program under Xvfb and pictured with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target wizard_tour

out=docs/screenshots
mkdir -p "$out"
rm -f "$out"/*.png
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
HOME="$scratch" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/tests/wizard/wizard_tour" "$out"
