#!/usr/bin/env bash
# Runs the Windows programs of a Windows build (default build-win32) under
# Wine, in a fresh prefix under Xvfb: tests/wine/wine_checks.cpp, built on
# the host into $BUILD_DIR (default build). PICTURES=DIR keeps the windows'
# pictures there (scripts/screenshots.sh puts them in docs/screenshots).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win32}
export BUILD_DIR=${BUILD_DIR:-build}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$BUILD_DIR" --target wine_checks

args=("$(realpath "$dir/stage")")
installer=$(ls "$dir"/packages/Sectorix-*-win64.exe 2>/dev/null | head -1 || true)
if [ -n "$installer" ]; then args+=(--installer "$(realpath "$installer")"); fi
if [ -n "${PICTURES:-}" ]; then args+=(--pictures "$(realpath "$PICTURES")"); fi

# Wine keeps its own state under HOME: a scratch one, like the other tests.
# A failed check leaves its screenshot in the build folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$BUILD_DIR"
HOME="$scratch" xvfb-run -a -s "-screen 0 1280x1024x24" \
  tests/wine/wine_checks "${args[@]}"
