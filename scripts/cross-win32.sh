#!/usr/bin/env bash
# The Windows build: wxWidgets for MSW from Debian's sources (cached, see
# scripts/wx-msw.sh), the programs cross-compiled with MinGW-w64 into
# build-win32 (static, needing no DLL beyond Windows' own), the installer
# and the zip in build-win32/packages; a second build with emulated drives
# for the tests into build-win32-emulated; then the programs' runs under
# Wine (scripts/wine-checks.sh). --no-wine stops after the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --windows

dir=${WIN32_BUILD_DIR:-build-win32}
step_started=0
step() { step_started=$(date +%s); echo "cross-win32: $*"; }
took() { echo "cross-win32: $* took $(($(date +%s) - step_started)) s"; }

step "wxWidgets for MSW"
wx=$(bash scripts/wx-msw.sh)
took "wxWidgets (from the cache when present)"

# Release build, or the test build with the emulated drives in place of
# the floppy driver; the targets named, else all.
build() {
  local dir=$1 emulated=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DSECTORIX_WERROR=ON \
    -DwxWidgets_CONFIG_EXECUTABLE="$wx/bin/wx-config" \
    -DSECTORIX_EMULATED_DRIVES="$emulated" >/dev/null
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  if [ -n "${CI:-}" ]; then targets+=(-- --quiet); fi
  cmake --build "$dir" -j "${JOBS:-$(nproc)}" "${targets[@]}"
}

step "building the programs into $dir"
build "$dir" OFF
took "the programs"

step "packaging"
bash scripts/package-win32.sh "$dir"
took "the installer and the zip"

if [ "${1:-}" != "--no-wine" ]; then
  # Only what the runs under Wine use of it.
  step "building the programs with emulated drives into $dir-emulated"
  build "$dir-emulated" ON sectorix-wizard sectorix-drive sectorix kestre
  took "the programs with emulated drives"

  step "running the programs under Wine"
  bash scripts/wine-checks.sh "$dir"
  took "the runs under Wine"
fi
