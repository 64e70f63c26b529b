#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. --sanitize builds
# with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

args=()
ctest_args=()
export BUILD_DIR=${BUILD_DIR:-build}
if [ "${1:-}" = "--sanitize" ]; then
  export BUILD_DIR=build-asan BUILD_TYPE=Debug
  args+=(-DSECTORIX_SANITIZE=ON -DSECTORIX_BENCH=OFF)
  # The virtual machine's runs test the kernel's driver, not our memory: the
  # sanitizers see that code under the fake kernel's tests.
  ctest_args+=(-LE vm)
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
bash scripts/build.sh "${args[@]}"

# GUI tests need a display; settings and drives go to a scratch home. What
# is downloaded or built once (the virtual machine's kernel) stays in the
# user's cache.
export SECTORIX_CACHE=${SECTORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sectorix}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}" "${ctest_args[@]}"
