#!/usr/bin/env bash
# Makes the program icon (32x32 and 16x16, 16 colours, as XPM source, PNG and
# Windows ICO) and the About box's "ding.wav". The results are committed; run
# this again only to change them. Needs ImageMagick and python3.
set -euo pipefail
cd "$(dirname "$0")"

# A floppy disk: blue body, grey shutter with its window, white label with a
# red stripe. Drawn at 32 pixels; the 16-pixel image is drawn on its own so it
# stays sharp.
convert -size 32x32 xc:none \
  -fill '#1c3f94' -draw 'polygon 1,1 27,1 30,4 30,30 1,30' \
  -fill '#c8c8c8' -draw 'rectangle 8,1 23,11' \
  -fill '#1c3f94' -draw 'rectangle 18,3 21,9' \
  -fill '#ffffff' -draw 'rectangle 5,16 26,30' \
  -fill '#d01010' -draw 'rectangle 5,16 26,18' \
  -fill '#404040' -draw 'rectangle 8,22 23,22' -draw 'rectangle 8,26 20,26' \
  -colors 16 sectorix-32.png
convert -size 16x16 xc:none \
  -fill '#1c3f94' -draw 'polygon 0,0 13,0 15,2 15,15 0,15' \
  -fill '#c8c8c8' -draw 'rectangle 4,0 11,5' \
  -fill '#1c3f94' -draw 'rectangle 9,1 10,4' \
  -fill '#ffffff' -draw 'rectangle 2,8 13,15' \
  -fill '#d01010' -draw 'rectangle 2,8 13,9' \
  -colors 16 sectorix-16.png

# The Windows icon resource "SECTORIX" (resources/sectorix.rc) holds both.
convert sectorix-32.png sectorix-16.png sectorix.ico

# XPM source for the program elsewhere; the toolkit takes const data.
for size in 32 16; do
  convert sectorix-$size.png -colors 16 xpm:- |
    sed -e "s/^static \(const \)\?char \*.*\[\] = {/static const char* const sectorix_${size}_xpm[] = {/" \
    > sectorix_$size.xpm
done

# "ding.wav": a short two-tone chime, 22050 Hz, 16-bit mono.
python3 - <<'PY'
import math, struct, wave
rate = 22050
samples = []
for i in range(int(rate * 0.45)):
    t = i / rate
    tone = 1318.5 if t < 0.12 else 1046.5
    start = 0.0 if t < 0.12 else 0.12
    env = math.exp(-(t - start) * 9.0)
    samples.append(int(12000 * env * math.sin(2 * math.pi * tone * t)))
with wave.open("ding.wav", "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", s) for s in samples))
PY
