#!/usr/bin/env bash
# Regenerates the pictures the main window loads at start-up:
#   program/Files/logo.png         program logo (square, shown 200x200 and 100x100)
#   program/Files/dev_logo.png     developer wordmark (123x46, information page)
#   program/Files/back_text_1.bmp  tiled background of the information page's instructions
#   program/Files/back_text_2.bmp  tiled background of the other pages' instructions
# Needs ImageMagick 6 (`convert`) and the Liberation Sans or DejaVu Sans fonts.
set -euo pipefail

out="${1:-$(cd "$(dirname "$0")/.." && pwd)/program/Files}"
mkdir -p "$out"

pick_font() {
    local f
    for f in "$@"; do
        if [ -f "$f" ]; then echo "$f"; return 0; fi
    done
    echo "no usable font found (install fonts-liberation or fonts-dejavu-core)" >&2
    exit 1
}
bold_font=$(pick_font /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf \
                      /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)

# Colours shared by the logos.
navy='#1f4e79'
sky='#2e75b6'
green='#3a9d4a'

# Program logo: an open book under a check mark inside a ring, on transparency.
# Drawn at 512 px and scaled down once, which gives smooth edges at 256 px.
convert -size 512x512 xc:none \
    -fill "$navy" -draw "circle 256,256 256,16" \
    -fill "$sky"  -draw "circle 256,256 256,40" \
    -fill white -stroke none \
    -draw "path 'M 252,210 C 210,180 150,172 100,180 L 100,380 C 150,372 210,380 252,410 Z'" \
    -draw "path 'M 260,210 C 302,180 362,172 412,180 L 412,380 C 362,372 302,380 260,410 Z'" \
    -fill none -stroke "$sky" -strokewidth 6 \
    -draw "path 'M 130,230 C 170,224 205,230 230,244'" \
    -draw "path 'M 130,270 C 170,264 205,270 230,284'" \
    -draw "path 'M 130,310 C 170,304 205,310 230,324'" \
    -draw "path 'M 282,244 C 307,230 342,224 382,230'" \
    -draw "path 'M 282,284 C 307,270 342,264 382,270'" \
    -draw "path 'M 282,324 C 307,310 342,304 382,310'" \
    -stroke white -strokewidth 44 -draw "stroke-linecap round stroke-linejoin round polyline 196,118 242,162 326,78" \
    -stroke "$green" -strokewidth 26 -draw "stroke-linecap round stroke-linejoin round polyline 196,118 242,162 326,78" \
    -resize 256x256 \
    -strip -define png:color-type=6 "PNG32:$out/logo.png"

# Developer wordmark: small mark and the name on transparency, exactly the
# size of the picture box so that it is never cropped or stretched.
convert -size 123x46 xc:none \
    -fill "$sky" -draw "roundrectangle 4,9 31,36 6,6" \
    -fill white -font "$bold_font" -pointsize 22 -gravity NorthWest \
    -annotate +10+10 'V' \
    -fill "$navy" -pointsize 21 -annotate +37+11 'Velmora' \
    -strip -define png:color-type=6 "PNG32:$out/dev_logo.png"

# Backgrounds behind the instruction texts: near-white paper, 128x128, with
# a pattern whose period divides 128 so that the tiles join without a seam.
# Information page: faint ruled lines every 32 px, like lined paper.
convert -size 128x128 xc:'#fcfbf7' \
    -fill '#eef1f6' \
    -draw "line 0,31 127,31" -draw "line 0,63 127,63" \
    -draw "line 0,95 127,95" -draw "line 0,127 127,127" \
    -alpha off -type TrueColor "BMP3:$out/back_text_1.bmp"

# Other pages: a faint dot grid every 16 px.
dots=()
for y in 7 23 39 55 71 87 103 119; do
    for x in 7 23 39 55 71 87 103 119; do
        dots+=(-draw "point $x,$y")
    done
done
convert -size 128x128 xc:'#fbfbf8' -fill '#e9ebee' "${dots[@]}" \
    -alpha off -type TrueColor "BMP3:$out/back_text_2.bmp"

echo "pictures written to $out"
