#!/usr/bin/env bash
# Cross-compiles the libraries meant for Windows with MinGW-w64 into
# build-win32, so the Win32 backend and the code above it keep compiling
# there. Fails on any configure or compile error.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

dir=${WIN32_BUILD_DIR:-build-win32}
cmake -S . -B "$dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DSECTORIX_WERROR=ON \
  -DSECTORIX_GUI=OFF >/dev/null

# The non-GUI libraries that run on Windows; the emulator is host-only and
# skips itself there. Folders not written yet have no target to build.
wanted=(sx_platform sx_imd sx_driver sx_ui sx_formats sx_rescue sx_kestre_core)
known=$(ninja -C "$dir" -t targets all | sed -n 's/^\([^:]*\): .*/\1/p')
targets=()
for t in "${wanted[@]}"; do
  if grep -qx "$t" <<<"$known"; then targets+=("$t"); fi
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "cross-win32: no Windows library target found" >&2
  exit 1
fi
echo "cross-win32: building ${targets[*]}"
cmake --build "$dir" --target "${targets[@]}" -j "$(nproc)"
