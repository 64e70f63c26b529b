#!/usr/bin/env bash
# Builds wxWidgets 3.2 for Windows (the MSW port, static libraries, for
# x86_64-w64-mingw32) from Debian's wxwidgets3.2 source package into a cache
# folder, and prints that folder: its bin/wx-config is what CMake asks. A
# later run with the same package version, options and compiler prints the
# folder at once.
#
# The sources are trusted through Debian's own chain: the suite's InRelease,
# checked with gpgv against debian-archive-keyring; Sources.xz, by its SHA-256
# in InRelease; the package's .dsc and tarballs, by theirs in Sources.xz;
# dpkg-source checks the tarballs against the .dsc again and applies Debian's
# patches.
#
# Environment: WX_JOBS (default: all cores), SECTORIX_CACHE (default:
# $XDG_CACHE_HOME/sectorix, else ~/.cache/sectorix), DEBIAN_MIRROR,
# DEBIAN_SUITE.
set -euo pipefail

mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=${DEBIAN_SUITE:-bookworm}
package=wxwidgets3.2
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
host=x86_64-w64-mingw32
jobs=${WX_JOBS:-$(nproc)}
cache=${SECTORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sectorix}

say() { echo "wx-msw: $*" >&2; }
fail() { say "$*"; exit 1; }

# Only what the suite uses: base and core (adv is an empty stub in 3.2),
# with the wizard's controls, dialogs, the registry store, the command-line
# parser and wxSound. The image libraries, XML, HTML, networking and the
# large optional libraries stay out, and with them the need for their
# MinGW builds, which Debian does not have.
options=(
  --with-msw --disable-shared --disable-debug_info --disable-tests --disable-precomp-headers
  --without-libpng --without-libjpeg --without-libtiff --without-expat --without-zlib
  --without-regex --without-liblzma --without-libcurl --without-opengl --without-nanosvg
  --disable-svg
  --disable-html --disable-htmlhelp --disable-xrc --disable-aui --disable-propgrid
  --disable-ribbon --disable-stc --disable-richtext --disable-webview --disable-mediactrl
  --disable-sockets --disable-protocols --disable-url --disable-fs_inet --disable-webrequest
  --disable-ipc --disable-debugreport
  --disable-zipstream --disable-fs_zip --disable-tarstream --disable-arcstream
  --disable-grid --disable-dataviewctrl --disable-treelist --disable-docview --disable-mdi
  --disable-mdidoc --disable-printarch --disable-postscript --disable-calendar
  --disable-datepick --disable-timepick --disable-richtooltip --disable-animatectrl
  --disable-bannerwindow --disable-addremovectrl --disable-splash --disable-tipdlg
  --disable-joystick --disable-graphics-d2d
)

# The compilers CMake uses (cmake/mingw-w64.cmake): the posix-threads variant
# when present, so that wx and the programs share one C++ runtime.
pick() { command -v "$host-$1-posix" || command -v "$host-$1"; }
cc=$(pick gcc) || fail "no $host-gcc: install g++-mingw-w64-x86-64"
cxx=$(pick g++) || fail "no $host-g++: install g++-mingw-w64-x86-64"

# The stanza of the package in the suite's Sources, its trust checked on the way.
fetch_sources_entry() {
  local dir=$1
  curl -fsSL --retry 3 -o "$dir/InRelease" "$mirror/dists/$suite/InRelease" ||
    fail "cannot download $mirror/dists/$suite/InRelease"
  gpgv --keyring "$keyring" --output "$dir/Release" "$dir/InRelease" 2>"$dir/gpgv.log" ||
    { cat "$dir/gpgv.log" >&2; fail "the signature of $suite's InRelease does not check out"; }
  local sum
  sum=$(awk '/^SHA256:/ {on = 1; next} /^[^ ]/ {on = 0}
             on && $3 == "main/source/Sources.xz" {print $1}' "$dir/Release")
  [ -n "$sum" ] || fail "InRelease names no main/source/Sources.xz"
  curl -fsSL --retry 3 -o "$dir/Sources.xz" "$mirror/dists/$suite/main/source/Sources.xz" ||
    fail "cannot download Sources.xz"
  echo "$sum  $dir/Sources.xz" | sha256sum -c --quiet - >&2 ||
    fail "Sources.xz does not match its SHA-256 in InRelease"
  # awk reads to the end: leaving early would stop xz with SIGPIPE.
  xz -dc "$dir/Sources.xz" |
    awk -v p="$package" '$0 == "Package: " p && !done {on = 1} on && /^$/ {on = 0; done = 1} on' \
      >"$dir/entry"
  [ -s "$dir/entry" ] || fail "$suite has no source package $package"
}

# Downloads the files the stanza lists, each checked against its SHA-256.
fetch_package_files() {
  local dir=$1 pool sum size name
  pool=$(sed -n 's/^Directory: //p' "$dir/entry")
  awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on {print $1, $3}' "$dir/entry" |
    while read -r sum name; do
      say "downloading $name"
      curl -fsSL --retry 3 -o "$dir/$name" "$mirror/$pool/$name" || fail "cannot download $name"
      echo "$sum  $dir/$name" | sha256sum -c --quiet - >&2 ||
        fail "$name does not match its SHA-256 in Sources"
    done
}

build() {
  local work=$1 prefix=$2
  say "configuring for $host (${options[*]})"
  mkdir -p "$work/build"
  (cd "$work/build" &&
    "$work/src/configure" --host="$host" --build="$(gcc -dumpmachine)" --prefix="$prefix" \
      CC="$cc" CXX="$cxx" "${options[@]}" >"$work/configure.log" 2>&1) ||
    { tail -40 "$work/configure.log" >&2; fail "configure failed"; }
  say "building with $jobs jobs"
  make -C "$work/build" -j"$jobs" >"$work/make.log" 2>&1 ||
    { tail -40 "$work/make.log" >&2; fail "the build failed"; }
  make -C "$work/build" install >"$work/install.log" 2>&1 ||
    { tail -40 "$work/install.log" >&2; fail "the install failed"; }
}

mkdir -p "$cache"
# One builder at a time per cache; the others wait and then find it done.
exec 9>"$cache/wx-msw.lock"
flock 9

work=$(mktemp -d "$cache/wx-msw-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
fetch_sources_entry "$work"
version=$(sed -n 's/^Version: //p' "$work/entry")
key=$(printf '%s\n' "$version" "${options[@]}" "$("$cxx" --version | head -1)" |
  sha256sum | cut -c1-12)
prefix="$cache/wx-msw-$version-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

say "$package $version is not in the cache: building it into $prefix"
started=$(date +%s)
fetch_package_files "$work"
dsc=$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(.*\.dsc\)$/\1/p' "$work/entry" | head -1)
[ -n "$dsc" ] || fail "Sources names no .dsc for $package"
# The .dsc's own signature would need the maintainers' keyring (dpkg-source
# warns that it cannot check it); its checksum above already ties it to the
# archive's signature.
dpkg-source -x "$work/$dsc" "$work/src" >"$work/unpack.log" 2>&1 ||
  { cat "$work/unpack.log" >&2; fail "dpkg-source could not unpack $dsc"; }
rm -rf "$prefix"
build "$work" "$prefix"
touch "$prefix/.complete"
say "built in $(($(date +%s) - started)) s"
echo "$prefix"
