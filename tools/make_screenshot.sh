#!/usr/bin/env bash
# Regenerates the screenshot that the AppStream metainfo names:
#   packaging/screenshots/main-window.png
# Starts the built program (default build/program/limentor) on a virtual
# screen with a fresh home, so that no stored window geometry applies, and
# captures its first window. Needs xvfb (xvfb-run) and ImageMagick (import).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/program/limentor}"
out="$root/packaging/screenshots/main-window.png"
mkdir -p "$(dirname "$out")"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
    "$1" & pid=$!
    sleep 5
    # Without a window manager the window sits at the top-left corner, undecorated.
    import -window root -crop 1120x820+0+0 +repage "$2"
    kill "$pid"
' _ "$program" "$out"
echo "screenshot written to $out"
