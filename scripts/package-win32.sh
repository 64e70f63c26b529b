#!/usr/bin/env bash
# Packs the Windows build in the folder given (default build-win32): checks
# that its programs need no DLL beyond Windows' own and carry their icon and
# version information, installs them stripped
# into <folder>/stage, and writes the NSIS installer and a plain zip of the
# same files into <folder>/packages.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win32}
stage="$dir/stage"
out="$dir/packages"

rm -rf "$stage" "$out"
cmake --install "$dir" --prefix "$stage" --strip >/dev/null
mkdir -p "$out"

# Statically linked: the programs import only what every Windows has.
system_dlls='^(advapi32|comctl32|comdlg32|gdi32|kernel32|msvcrt|ole32|oleacc|oleaut32|rpcrt4|shell32|shlwapi|user32|uxtheme|version|winmm|winspool\.drv|ws2_32)(\.dll)?$'
for exe in "$stage"/*.exe; do
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  extra=$(grep -Ev "$system_dlls" <<<"$imports" || true)
  if [ -n "$extra" ]; then
    echo "package-win32: $(basename "$exe") needs DLLs Windows does not have:" $extra >&2
    exit 1
  fi
  # The icon Explorer shows and the version information of its properties.
  resources=$(x86_64-w64-mingw32-windres -i "$exe" -J coff -O rc)
  if ! grep -q '^"SECTORIX" 14 ' <<<"$resources" ||
     ! grep -qF "VALUE \"OriginalFilename\", \"$(basename "$exe")\"" <<<"$resources"; then
    echo "package-win32: $(basename "$exe") lacks the SECTORIX icon or its version information" >&2
    exit 1
  fi
  # The suite's manifest: windows drawn at the monitor's scale, long paths.
  if ! grep -qa 'PerMonitorV2' "$exe" || ! grep -qa '<longPathAware' "$exe"; then
    echo "package-win32: $(basename "$exe") lacks the suite's manifest" >&2
    exit 1
  fi
done

version=$(sed -n 's/^!define SECTORIX_VERSION "\(.*\)"$/\1/p' "$dir/installer.nsh")
name="Sectorix-$version-win64"

# The installer's file list: what the stage holds, folder by folder.
files="$dir/installer-files.nsh"
{
  echo '!macro SECTORIX_FILES'
  (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r f; do
    sub=$(dirname "$f")
    if [ "$sub" = . ]; then echo '  SetOutPath "$INSTDIR"'; else echo "  SetOutPath \"\$INSTDIR\\${sub//\//\\}\""; fi
    echo "  File \"$(realpath "$stage/$f")\""
  done
  echo '!macroend'
  echo '!macro SECTORIX_REMOVE_FILES'
  (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r f; do
    echo "  Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r d; do
    echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""
  done
  echo '!macroend'
} >"$files"

makensis -V2 -NOCD \
  -DINSTALLER="$(realpath "$dir/installer.nsh")" \
  -DFILES="$(realpath "$files")" \
  -DICON="$(realpath resources/sectorix.ico)" \
  -DOUTFILE="$(realpath "$out")/$name.exe" \
  packaging/sectorix.nsi

# The zip: the same files in one folder.
rm -rf "$dir/zip-root"
mkdir -p "$dir/zip-root"
cp -r "$stage" "$dir/zip-root/Sectorix-$version"
(cd "$dir/zip-root" && zip -qr9X "$(realpath "../packages")/$name.zip" "Sectorix-$version")
rm -rf "$dir/zip-root"
ls -l "$out"
