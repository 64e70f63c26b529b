#!/usr/bin/env bash
# Builds wxWidgets 3.2 for Windows (the MSW port, static libraries, for
# x86_64-w64-mingw32) from Debian's wxwidgets3.2 source package into a cache
# folder, and prints that folder: its bin/wx-config is what CMake asks. A
# later run with the same options and compiler prints the folder at once,
# without the package mirror. The PNG images wx reads need libpng, which
# Debian has for MinGW only as source: its libpng1.6 package is built into
# the same folder first, over Debian's MinGW zlib (libz-mingw-w64-dev).
#
# The sources are trusted through Debian's own chain: the suite's InRelease,
# checked with gpgv against debian-archive-keyring; Sources.xz, by its SHA-256
# in InRelease; each package's .dsc and tarballs, by theirs in Sources.xz;
# dpkg-source checks the tarballs against the .dsc again and applies Debian's
# patches.
#
# Environment: WX_JOBS (default: all cores), SECTORIX_CACHE (default:
# $XDG_CACHE_HOME/sectorix, else ~/.cache/sectorix), DEBIAN_MIRROR,
# DEBIAN_SUITE.
set -euo pipefail

mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=${DEBIAN_SUITE:-bookworm}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
host=x86_64-w64-mingw32
jobs=${WX_JOBS:-$(nproc)}
cache=${SECTORIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sectorix}

say() { echo "wx-msw: $*" >&2; }
fail() { say "$*"; exit 1; }

# Only what the suite uses: base and core (adv is an empty stub in 3.2),
# with the programs' controls, dialogs, the registry store, the command-line
# parser, wxSound and PNG images. The other image libraries, XML, HTML,
# networking and the large optional libraries stay out, and with them the
# need for their MinGW builds, which Debian does not have.
png_options=(--disable-shared --enable-static)
options=(
  --with-msw --disable-shared --disable-debug_info --disable-tests --disable-precomp-headers
  --with-libpng=sys --with-zlib=sys --without-libjpeg --without-libtiff --without-expat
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

# The suite's list of source packages, its trust checked on the way.
fetch_index() {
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
}

# The stanza of a source package in the list, into <dir>/<package>.entry.
package_entry() {
  local dir=$1 package=$2
  # awk reads to the end: leaving early would stop xz with SIGPIPE.
  xz -dc "$dir/Sources.xz" |
    awk -v p="$package" '$0 == "Package: " p && !done {on = 1} on && /^$/ {on = 0; done = 1} on' \
      >"$dir/$package.entry"
  [ -s "$dir/$package.entry" ] || fail "$suite has no source package $package"
}

entry_version() { sed -n 's/^Version: //p' "$1/$2.entry"; }

# Downloads the files the stanza lists, each checked against its SHA-256,
# and unpacks them with Debian's patches into <dir>/<package>/src.
fetch_and_unpack() {
  local dir=$1 package=$2 pool sum name dsc
  mkdir -p "$dir/$package"
  pool=$(sed -n 's/^Directory: //p' "$dir/$package.entry")
  awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on {print $1, $3}' "$dir/$package.entry" |
    while read -r sum name; do
      say "downloading $name"
      curl -fsSL --retry 3 -o "$dir/$package/$name" "$mirror/$pool/$name" ||
        fail "cannot download $name"
      echo "$sum  $dir/$package/$name" | sha256sum -c --quiet - >&2 ||
        fail "$name does not match its SHA-256 in Sources"
    done
  dsc=$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(.*\.dsc\)$/\1/p' "$dir/$package.entry" | head -1)
  [ -n "$dsc" ] || fail "Sources names no .dsc for $package"
  # The .dsc's own signature would need the maintainers' keyring (dpkg-source
  # warns that it cannot check it); its checksum above already ties it to the
  # archive's signature.
  dpkg-source -x "$dir/$package/$dsc" "$dir/$package/src" >"$dir/$package/unpack.log" 2>&1 ||
    { cat "$dir/$package/unpack.log" >&2; fail "dpkg-source could not unpack $dsc"; }
}

# Configures, builds and installs a package unpacked by fetch_and_unpack.
build() {
  local dir=$1 package=$2 prefix=$3
  shift 3
  local src="$dir/$package/src" out="$dir/$package/build"
  say "configuring $package for $host ($*)"
  mkdir -p "$out"
  (cd "$out" &&
    "$src/configure" --host="$host" --build="$(gcc -dumpmachine)" --prefix="$prefix" \
      CC="$cc" CXX="$cxx" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" "$@" \
      >"$dir/$package/configure.log" 2>&1) ||
    { tail -40 "$dir/$package/configure.log" >&2; fail "configuring $package failed"; }
  say "building $package with $jobs jobs"
  make -C "$out" -j"$jobs" >"$dir/$package/make.log" 2>&1 ||
    { tail -40 "$dir/$package/make.log" >&2; fail "building $package failed"; }
  make -C "$out" install >"$dir/$package/install.log" 2>&1 ||
    { tail -40 "$dir/$package/install.log" >&2; fail "installing $package failed"; }
}

mkdir -p "$cache"
# One builder at a time per cache; the others wait and then find it done.
exec 9>"$cache/wx-msw.lock"
flock 9

# What a build depends on besides the packages' versions. A cached build
# that says it was made this way is used without asking the mirror, so a
# warm cache builds offline; only a cold one needs the mirror (a newer
# Debian release of the sources is then picked up by clearing the cache).
made_with=$(printf '%s\n' "${png_options[@]}" "${options[@]}" "$("$cxx" --version | head -1)" |
  sha256sum | cut -c1-12)
cached=$(for done in "$cache"/wx-msw-*/.complete; do
    if [ -f "$done" ] && [ "$(cat "$(dirname "$done")/.made-with" 2>/dev/null)" = "$made_with" ]; then
      dirname "$done"
    fi
  done | sort -V | tail -1)
if [ -n "$cached" ]; then
  say "from the cache: $cached (the package mirror is needed only when the cache is cold)"
  echo "$cached"
  exit 0
fi

say "no build of these options in the cache $cache: asking the package mirror $mirror"
work=$(mktemp -d "$cache/wx-msw-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
fetch_index "$work"
package_entry "$work" libpng1.6
package_entry "$work" wxwidgets3.2
version=$(entry_version "$work" wxwidgets3.2)
key=$(printf '%s\n' "$version" "$(entry_version "$work" libpng1.6)" "${png_options[@]}" \
  "${options[@]}" "$("$cxx" --version | head -1)" | sha256sum | cut -c1-12)
prefix="$cache/wx-msw-$version-$key"
if [ -f "$prefix/.complete" ]; then
  # Made before builds recorded this: recorded now, for the next runs.
  echo "$made_with" >"$prefix/.made-with"
  echo "$prefix"
  exit 0
fi

say "wxwidgets3.2 $version is not in the cache: building it into $prefix"
started=$(date +%s)
rm -rf "$prefix"
fetch_and_unpack "$work" libpng1.6
build "$work" libpng1.6 "$prefix" "${png_options[@]}"
fetch_and_unpack "$work" wxwidgets3.2
build "$work" wxwidgets3.2 "$prefix" "${options[@]}"
echo "$made_with" >"$prefix/.made-with"
touch "$prefix/.complete"
say "built in $(($(date +%s) - started)) s"
echo "$prefix"
