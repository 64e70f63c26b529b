#!/usr/bin/env bash
# Makes kestre's pictures in resources/kestre/: the six toolbar images
# (32x32), the window's background, and the five pictures of the splash
# screen. The results are committed and built into the program; run this
# again only to change them. Needs ImageMagick and the DejaVu fonts.
set -euo pipefail
cd "$(dirname "$0")/kestre"

ink='#1c3f94' red='#d01010' grey='#c8c8c8' dark='#404040' paper='#ffffff'
bold=DejaVu-Sans-Bold sans=DejaVu-Sans

# A 5.25" floppy: black jacket, hub hole, head window, label.
floppy525() {  # size
  convert -size 128x128 xc:none \
    -fill '#202020' -draw 'roundrectangle 4,4 123,123 6,6' \
    -fill '#e9eaf8' -draw 'circle 64,64 64,80' \
    -fill '#202020' -draw 'circle 64,64 64,72' \
    -fill '#707070' -draw 'roundrectangle 58,88 70,122 5,5' \
    -fill "$paper" -draw 'rectangle 14,10 84,34' \
    -fill "$red" -draw 'rectangle 14,10 84,14' \
    -fill "$dark" -draw 'rectangle 20,21 70,22' -draw 'rectangle 20,27 60,28' \
    -resize "$1x$1" "$2"
}

# A 3.5" floppy, as the suite's icon draws it.
floppy35() {
  convert -size 128x128 xc:none \
    -fill "$ink" -draw 'polygon 4,4 108,4 124,20 124,124 4,124' \
    -fill "$grey" -draw 'rectangle 32,4 92,44' \
    -fill "$ink" -draw 'rectangle 72,12 84,36' \
    -fill "$paper" -draw 'rectangle 20,64 108,124' \
    -fill "$red" -draw 'rectangle 20,64 108,72' \
    -fill "$dark" -draw 'rectangle 30,88 96,90' -draw 'rectangle 30,102 84,104' \
    -resize "$1x$1" "$2"
}

# The toolbar.
floppy525 32 read-disk.tmp.png
floppy35 32 write-disk.tmp.png

convert read-disk.tmp.png \
  -fill '#1a8a2a' -stroke '#0c4a14' -strokewidth 1 -draw 'polygon 18,20 30,20 30,26 18,26' \
  -draw 'polygon 14,23 20,17 20,29' read.png
convert write-disk.tmp.png \
  -fill '#e08010' -stroke '#704008' -strokewidth 1 -draw 'polygon 2,20 14,20 14,26 2,26' \
  -draw 'polygon 18,23 12,17 12,29' write.png
convert -size 32x32 xc:none \
  -fill '#202020' -draw 'roundrectangle 1,1 30,30 3,3' \
  -fill '#e9eaf8' -draw 'circle 16,16 16,21' -fill '#202020' -draw 'circle 16,16 16,19' \
  -stroke "$red" -strokewidth 2 -fill none -draw 'circle 16,16 16,27' \
  -stroke "$red" -draw 'line 16,3 16,8' -draw 'line 16,24 16,29' -draw 'line 3,16 8,16' -draw 'line 24,16 29,16' \
  format.png
convert -size 32x32 xc:none \
  -fill "$paper" -stroke "$dark" -strokewidth 1 -draw 'rectangle 4,2 27,29' \
  -fill "$ink" -stroke none -draw 'rectangle 7,6 24,8' \
  -fill "$dark" -draw 'rectangle 7,12 22,13' -draw 'rectangle 7,16 24,17' \
  -draw 'rectangle 7,20 20,21' -draw 'rectangle 7,24 23,25' \
  catalog.png
convert -size 32x32 xc:none \
  -fill '#d8dcf0' -stroke "$ink" -strokewidth 1 -draw 'rectangle 2,2 20,20' \
  -fill '#f0d8a0' -stroke '#a06010' -draw 'rectangle 11,11 29,29' \
  -stroke "$red" -strokewidth 2 -draw 'line 6,26 26,6' -fill "$red" -stroke none \
  -draw 'polygon 26,6 19,8 24,13' \
  geometry.png
convert -size 32x32 xc:none \
  -fill "$ink" -draw 'circle 16,16 16,2' \
  -fill "$paper" -font "$bold" -pointsize 22 -gravity center -annotate +0+1 '?' \
  help.png
rm -f ./*.tmp.png

# The window's background: its colour, with faint diagonal lines.
convert -size 696x430 xc:'#e9eaf8' \
  -stroke '#e1e3f4' -strokewidth 2 \
  -draw "$(for i in $(seq -430 24 696); do printf 'line %d,0 %d,430 ' "$i" $((i + 430)); done)" \
  background.png

# The splash screen: a title, then a TI-99/4A console, the two floppies and
# a PC floppy drive.
convert -size 648x140 gradient:'#1c3f94-#4a6cc8' \
  -fill "$paper" -font "$bold" -pointsize 58 -gravity northwest -annotate +28+14 'Kestre Win' \
  -fill '#e9eaf8' -font "$sans" -pointsize 20 -annotate +32+92 \
  'The TI-99/4A disk manager: read, write, format, list' \
  -fill "$red" -draw 'rectangle 0,132 648,140' \
  splash-title.png
convert -size 150x150 xc:none \
  -fill '#b8b8b8' -draw 'polygon 6,66 144,66 144,132 6,132' \
  -fill '#202020' -draw 'polygon 6,58 144,58 144,70 6,70' \
  -fill '#303030' -draw "$(for r in 0 1 2 3; do for k in $(seq 0 9); do
      x=$((14 + k * 11 + r * 3)); y=$((78 + r * 11)); printf 'rectangle %d,%d %d,%d ' "$x" "$y" $((x + 8)) $((y + 8)); done; done)" \
  -fill '#303030' -draw 'rectangle 44,122 104,128' \
  -fill "$red" -draw 'rectangle 128,76 136,84' \
  -fill '#202020' -draw 'rectangle 20,24 130,56' -fill '#3aa0e8' -draw 'rectangle 26,30 124,50' \
  -fill "$paper" -font "$bold" -pointsize 11 -gravity northwest -annotate +34+33 'TI-99/4A' \
  splash-console.png
floppy525 150 splash-floppy525.png
floppy35 150 splash-floppy35.png
convert -size 150x150 xc:none \
  -fill '#d8d4c8' -stroke '#807c70' -strokewidth 2 -draw 'rectangle 6,40 144,110' \
  -fill '#202020' -stroke none -draw 'rectangle 20,66 130,74' \
  -fill '#a8a49a' -draw 'rectangle 60,48 90,58' \
  -fill '#20c020' -draw 'rectangle 20,92 30,98' \
  -fill '#303030' -font "$sans" -pointsize 10 -gravity northwest -annotate +96+88 'A:' \
  splash-drive.png
