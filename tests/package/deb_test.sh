#!/usr/bin/env bash
# Builds the .deb of the build folder $1 with cpack ($2), unpacks it into a
# scratch root with dpkg -x and checks that what a desktop and a user need
# is there and runs: the programs, the menu entries with their programs and
# icons, the documents, the declared dependencies.
set -euo pipefail
build=$1
cpack=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "deb_test: $*" >&2
  exit 1
}

# The package goes to the scratch folder so that nothing in the build
# folder changes under other tests.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/out/*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no .deb"
deb=${debs[0]}

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
grep -q 'libc6' <<<"$depends" || fail "the package declares no dependency on libc6"
grep -q 'libstdc++6' <<<"$depends" || fail "the package declares no dependency on libstdc++6"

root="$scratch/root"
dpkg -x "$deb" "$root"
for program in sectorix sectorix-drive; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is missing"
done
for doc in README.md architecture.md performance.md rescue.md copyright changelog.gz; do
  [ -s "$root/usr/share/doc/sectorix/$doc" ] || fail "usr/share/doc/sectorix/$doc is missing"
done
for program in "$root"/usr/bin/*; do
  page="$root/usr/share/man/man1/$(basename "$program").1.gz"
  [ -s "$page" ] || fail "$(basename "$program") has no manual page"
done

# Debian's own checks: no error and no warning.
lintian --fail-on error,warning "$deb" 2>/dev/null || fail "lintian finds errors or warnings in the package"

# Every menu entry names a program of the package and an icon it carries.
for entry in "$root"/usr/share/applications/*.desktop; do
  [ -f "$entry" ] || continue
  desktop-file-validate "$entry" || fail "$(basename "$entry") is not a valid desktop entry"
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$root/usr/bin/$exec_program" ] || fail "$(basename "$entry") starts $exec_program, not in usr/bin"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for size in 16x16 32x32; do
    [ -s "$root/usr/share/icons/hicolor/$size/apps/$icon.png" ] ||
      fail "$(basename "$entry") shows icon $icon, which has no $size picture"
  done
  if grep -q '^Exec=sectorix-wizard' "$entry"; then
    grep -q 'libwx' <<<"$depends" || fail "the wizard is packaged but wxWidgets is not a dependency"
  fi
done

# The programs from the scratch root, on emulated drives of their own.
export HOME="$scratch/home" SECTORIX_DRIVES="$scratch/drives.conf"
mkdir -p "$HOME"
help=$("$root/usr/bin/sectorix" help) || fail "sectorix help failed"
grep -q '^  read  ' <<<"$help" || fail "sectorix help does not list its commands: $help"
status=$("$root/usr/bin/sectorix-drive" status) || fail "sectorix-drive status failed"
grep -q 'A:' <<<"$status" || fail "sectorix-drive status does not show drive A: $status"
for program in sectorix sectorix-drive; do
  version=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [ "$version" = "$program $(dpkg-deb --field "$deb" Version)" ] || fail "$program --version says $version"
done

# The completion, as bash uses it: commands, options and format names.
complete_words() {
  PATH="$root/usr/bin:$PATH" bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _sectorix "$1"; printf "%s\n" "${COMPREPLY[@]}"' _ \
    "$root/usr/share/bash-completion/completions/sectorix" "$@"
}
grep -qx read <<<"$(complete_words sectorix re)" || fail "completion does not offer read"
grep -qx -- --not-ready <<<"$(complete_words sectorix-drive fault A: --no)" ||
  fail "completion does not offer the options of sectorix-drive fault"
grep -qx ti-dsdd-40 <<<"$(complete_words sectorix read A: x.dsk --format ti-dsdd-4)" ||
  fail "completion does not offer the format names"
grep -qx v9t9 <<<"$(complete_words sectorix read A: x.dsk --format ti-dsdd-40 --layout v9)" ||
  fail "completion does not offer the layouts of the format"
echo "deb_test: $(basename "$deb") unpacks and runs"
