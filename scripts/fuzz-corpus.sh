#!/usr/bin/env bash
# Makes the fuzz harnesses' seed corpora from the project's own sample media:
# disks that sectorix-drive formats in a spread of formats (their first
# sectors overlaid with the project's sound and icon files, so that not every
# sector is alike), exported as ImageDisk files, the drives configurations
# sectorix-drive writes for them, kestre's TI test disks and formatter
# choices, the archives sectorix makes of the disks, and the command lines of
# the README.
#   scripts/fuzz-corpus.sh TOOL_FOLDER OUT
# TOOL_FOLDER holds cli/drive/sectorix-drive and cli/sectorix/sectorix; OUT gets
# one folder per harness.
set -euo pipefail
cd "$(dirname "$0")/.."
tools=$1
out=$2
tool="$tools/cli/drive/sectorix-drive"
sectorix="$tools/cli/sectorix/sectorix"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SECTORIX_DRIVES="$work/drives.conf"
for h in archive imd raw_media drive_media layouts drives_config settings sectorix_command_line \
         drive_tool wizard_command_line ti_disk format_parms rescue_map picture_sources; do
  mkdir -p "$out/$h"
done

# The format's place in the driver's table, as two little-endian bytes.
index_bytes() {
  local line i
  # A row is "NAME  ID  SHAPE", the name left out where a format has none.
  line=$("$tool" formats | awk -v id="$1" '!n && ($1 == id || $2 == id) { n = NR } END { if (n) print n }')
  [ -n "$line" ] || { echo "fuzz-corpus: sectorix-drive formats does not list $1" >&2; exit 1; }
  i=$((line - 1))
  printf "\\x$(printf %02x $((i & 255)))\\x$(printf %02x $((i >> 8)))"
}

# DOS HD and DD, a 3.5" 800 kB, TI-99/4A single and double sided, a 40-track
# single-sided CP/M disk, OS-9 with a single-density track 0, Mirage with its
# short tail sector. Each with a sector of its own numbering marked bad.
formats=(0x00000002:1 0x00000006:2 0x0F100800:3 0x0F109940:4 0x0F109947:5 0x0F10A5D1:198
         0x0F10C0D0:7 0x0F10E514:3)
n=0
for entry in "${formats[@]}"; do
  id=${entry%:*}
  sector=${entry#*:}
  n=$((n + 1))
  img="$work/$id.img"
  "$tool" new "$img" --format "$id" >/dev/null
  dd if=resources/ding.wav of="$img" conv=notrunc bs=1 seek=$((n * 300)) count=2048 status=none
  dd if=resources/sectorix-32.png of="$img" conv=notrunc bs=1 seek=$((n * 4096)) count=1024 status=none
  "$tool" insert A: "$img" --format "$id" >/dev/null
  "$tool" fault A: --clear --bad-sector "1/0/$sector:crc" --format-fails "2/0" >/dev/null
  "$tool" export A: "$work/$id.imd" --imd >/dev/null
  cp "$work/$id.imd" "$out/imd/$id.imd"
  cp "$work/$id.imd" "$out/picture_sources/$id.imd"
  # The same disk in the archives the suite writes (where they hold it).
  for t in edsk teledisk copyqm cpcdsk; do
    "$sectorix" convert "$work/$id.imd" "$out/archive/$id.$t" --to "$t" >/dev/null 2>&1 ||
      rm -f "$out/archive/$id.$t"
  done
  { printf "\\x$(printf %02x $((n * 37 & 255)))"; cat "$work/$id.imd"; } >"$out/drive_media/$id"
  cp "$SECTORIX_DRIVES" "$out/drives_config/$id.conf"
  { index_bytes "$id"; printf '\x00\x00'; head -c 1024 "$img"; } >"$out/raw_media/$id"
  for pair in '\x00\x01' '\x0d\x00' '\x02\x05'; do
    { index_bytes "$id"; printf '\x04'; printf "$pair"; head -c 4096 "$img"; } \
      >"$out/layouts/$id-${pair//\\/}"
  done
done
"$tool" driver --installed no --version 0x02020002 --controller nec98 >/dev/null
"$tool" drive B: --kind 8in --clock yes >/dev/null
cp "$SECTORIX_DRIVES" "$out/drives_config/driver.conf"

# A rescue map and a sector-ID map, as the command line writes them.
{
  printf '# Sectorix rescue map.\nsectorix-rescue-map 1\nformat 0x0F109942:0\n'
  printf 'geometry 40/2/9x256\nlayout 0:17 type 17\n'
  for c in $(seq 0 39); do
    for h in 0 1; do
      if [ "$c" = 3 ]; then printf '%s/%s +2 -4 +3 ? ? +1 +1 +1 +1\n' "$c" "$h"
      else printf '%s/%s +1 +1 +1 +1 +1 +1 +1 +1 +1\n' "$c" "$h"; fi
    done
  done
} >"$out/picture_sources/ti.map"
{
  printf 'Sectorix Wizard v2.2c\nSectorix Driver v02.02.0003\nAS D04 #03 H2\n'
  printf 'c00h00x00MFM C00 H00 R{01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12} N02 \n'
  printf 'c00h01x00MFM C00 H01 R{01 02 03} N02 C00 H01 R05 N03 \n'
  printf 'c01h00 - Nothing found\nERROR: Scanning aborted.\n'
} >"$out/picture_sources/ids.sxm"

# kestre's test disks, as far as their catalogs reach.
python3 tests/kestre/fixtures/make_ti_disks.py "$work/ti"
for disk in "$work"/ti/*.dsk; do
  head -c 16384 "$disk" >"$out/ti_disk/$(basename "$disk")"
done

# Command lines, one word per NUL-separated field.
words() { printf '%s\0' "$@"; }
words formats --search TI >"$out/sectorix_command_line/formats"
words layouts ti-dsdd-40 >"$out/sectorix_command_line/layouts"
words read A: disk.img --format ti-dsdd-40 --layout img --skip-bad --mark-bad >"$out/sectorix_command_line/read"
words write A: disk.dsk --format 0x0F109947 --yes >"$out/sectorix_command_line/write"
words convert disk.dsk plain.img --format ti-dsdd-40 --to img >"$out/sectorix_command_line/convert"
words detect A: --slow-step >"$out/sectorix_command_line/detect"
words map A: Disk.sxm >"$out/sectorix_command_line/map"
words ti-catalog disk.dsk --json >"$out/sectorix_command_line/ti-catalog"
words format B: --format dos-35-1440 --yes >"$out/sectorix_command_line/format"
words help read >"$out/sectorix_command_line/help"
words new disk.img --format 0x0F109947 >"$out/drive_tool/new"
words insert A: disk.img --format 2 >"$out/drive_tool/insert"
words blank B: disk.imd --force >"$out/drive_tool/blank"
words fault A: --bad-sector 1/0/4:missing --format-fails 2/1 --not-ready no >"$out/drive_tool/fault"
words drive A: --kind 5.25dd --bios 1 --clock yes >"$out/drive_tool/drive"
words export A: out.imd --imd >"$out/drive_tool/export"
words status >"$out/drive_tool/status"
words -W >"$out/wizard_command_line/formatwarn"
words --nowarn -h >"$out/wizard_command_line/nowarn"
words '-?' >"$out/wizard_command_line/help"

# Rescue maps: one of each version, with every state of a sector.
cat >"$out/rescue_map/v2.map" <<'EOF'
# Sectorix rescue map.
sectorix-rescue-map 2
format 0x00000002:0
geometry 2/2/3x512
layout 0:22 type 4
0/0 +1 -4 +3
0/1 ? ? ?
1/0 . . .
1/1 ? ? -2
sum 0/0 0123456789abcdef
EOF
cat >"$out/rescue_map/v1.map" <<'EOF'
sectorix-rescue-map 1
format 0x0F109946:0
geometry 1/2/2x256
layout 0:0 type 0
0/0 +1 +2
0/1 -3 ?
EOF

# kestre's formatter choices, as it writes them and as a hand may have.
printf 'KESTREDISK\r\n 2\r\n 1\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n' >"$out/format_parms/defaults.ini"
printf 'MYDISK\r\n 3\r\n 0\r\n 1\r\n 1\r\n 0\r\n 0\r\n 1\r\n' >"$out/format_parms/ss-dd-80.ini"
printf '  SPACED  \n3 \n  0\n\n2\n1\n0\n1\n' >"$out/format_parms/spaced.ini"
printf 'LOW16\r\n 2\r\n 1\r\n 1\r\n 0\r\n 1\r\n 1\r\n' >"$out/format_parms/five-lists.ini"

# The wizard's settings, as its store writes them.
cat >"$out/settings/settings.ini" <<'EOF'
[Sectorix]
[Sectorix/v2.2]
[Sectorix/v2.2/Options]
RestoreSettingsOnStartup=1
SaveSettingsOnExit=1
DisplayFormatWarning=1
DisplayIntroWarning=0
[Sectorix/v2.2/Defaults]
Function=0
DiagFunction=2
Drive=1
FormatID=252745543
FormatDescrIndex=0
Filename=$HOME/disks/ti\\ disk.dsk
FileFormat=TI-99/4A V9T9 dsk format
SkipBadSectors=1
MarkBadSectors=1
SlowStepRate=0
AutoDetectFormat=1
VerifyWhileFormat=0
EOF
