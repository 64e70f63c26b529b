#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# With "fuzz": also clang and its libFuzzer and sanitizer runtimes, which
# only the fuzz build (scripts/fuzz.sh) uses. --windows adds what the
# Windows build and its runs under Wine need (scripts/cross-win32.sh).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev python3
  libpng-dev  # the pictures of disks
  libwxgtk3.2-dev
  xvfb xauth xdotool imagemagick
  g++-mingw-w64-x86-64
  libdsk4-dev  # the field's archives (archives/)
  libdsk-utils mame-tools
  dpkg-dev file desktop-file-utils  # cpack -G DEB and its test
  qemu-system-x86 busybox-static cpio  # the real-drive tests (scripts/qemu-floppy.sh)
  lintian help2man bash-completion  # the package's checks, manual pages and completion
)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
if [ "${1:-}" = "--windows" ]; then
  packages+=(
    # wx for MSW from Debian's source package (scripts/wx-msw.sh)
    curl ca-certificates gpgv debian-archive-keyring xz-utils dpkg-dev make
    # the zlib that libpng, built there for wx's PNG images, builds over
    libz-mingw-w64-dev
    # the installer and the zip
    nsis zip unzip
    # the programs' runs
    wine wine64 fonts-wine
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
