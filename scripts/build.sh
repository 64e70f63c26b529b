#!/usr/bin/env bash
# Configures and builds into a folder (default: build), warnings as errors,
# with JOBS parallel jobs (default: all cores), as a Release build unless
# BUILD_TYPE says otherwise (RelWithDebInfo for a debugger). Under CI the
# build prints only what fails. Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} \
  -DSECTORIX_WERROR=ON "$@" >/dev/null
quiet=()
if [ -n "${CI:-}" ]; then quiet=(-- --quiet); fi
cmake --build "$dir" -j "${JOBS:-$(nproc)}" "${quiet[@]}"
