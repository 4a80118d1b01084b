#!/usr/bin/env bash
# Regenerates the menu icons of the installed program from its logo:
#   packaging/icons/<N>x<N>/limentor.png  for N = 16 .. 256, scaled from program/Files/logo.png
# The scalable icon packaging/icons/limentor.svg is the same logo drawn as
# vectors (the shapes of tools/make_start_up_images.sh); keep the two alike.
# Needs ImageMagick 6 (`convert`).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
logo="$root/program/Files/logo.png"
out="${1:-$root/packaging/icons}"

for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$out/${size}x${size}"
    convert "$logo" -filter Lanczos -resize "${size}x${size}" \
        -strip -define png:color-type=6 "PNG32:$out/${size}x${size}/limentor.png"
done
echo "icons written to $out"
