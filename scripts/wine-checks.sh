#!/usr/bin/env bash
# Runs the Windows programs of a Windows build (default build-win32) under
# Wine, in fresh prefixes under Xvfb: tests/wine/wine_checks.cpp,
# and, when <build>-emulated holds the test build with emulated drives, the
# wizard reading a TI-99/4A disk there (tests/wizard/process) and sectorix.exe
# and kestre.exe at their jobs beside the Linux build's
# (tests/wine/emulated_programs.cpp), all built on the host into $BUILD_DIR
# (default build). PICTURES=DIR keeps the windows'
# pictures there (PICTURES=docs/screenshots renews those of the README).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win32}
export BUILD_DIR=${BUILD_DIR:-build}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} >/dev/null
cmake --build "$BUILD_DIR" --target wine_checks wizard_process_test wine_emulated_checks sectorix \
  sectorix-drive
emulated="$dir-emulated"

args=("$(realpath "$dir/stage")")
installer=$(ls "$dir"/packages/Sectorix-*-win64.exe 2>/dev/null | head -1 || true)
if [ -n "$installer" ]; then args+=(--installer "$(realpath "$installer")"); fi
if [ -n "${PICTURES:-}" ]; then args+=(--pictures "$(realpath "$PICTURES")"); fi

# Wine keeps its own state under HOME: a scratch one, like the other tests.
# A failed check leaves its screenshot in the build folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
wizard="$emulated/wizard/sectorix-wizard.exe"
drive="$emulated/cli/drive/sectorix-drive.exe"
emulated_run=()
programs_run=()
if [ -f "$wizard" ] && [ -f "$drive" ]; then
  emulated_run=(tests/wizard/wizard_process_test --wine "$(realpath "$wizard")" "$(realpath "$drive")")
  programs_run=(tests/wine/wine_emulated_checks --windows "$(realpath "$emulated")" --host .)
fi
cd "$BUILD_DIR"
export HOME="$scratch"
xvfb-run -a -s "-screen 0 1280x1024x24" tests/wine/wine_checks "${args[@]}"
# The pictures at 150% too: the programs draw themselves at the display's
# scale (their manifest says so) instead of being stretched.
if [ -n "${PICTURES:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" tests/wine/wine_checks "${args[@]}" --scale 150 \
    --gtest_filter='-*Installer*'
fi
if [ ${#emulated_run[@]} -gt 0 ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${emulated_run[@]}"
  xvfb-run -a -s "-screen 0 1280x1024x24" "${programs_run[@]}"
else
  echo "wine-checks: no emulated-drive build in $emulated: the wizard's read under Wine is left out"
fi
