#!/bin/sh
# Renders the icon, data/corvelle.svg, into the PNG sizes of the desktop's icon theme:
# data/icons/corvelle-<N>.png. The PNGs are committed; run this after changing the SVG.
# Needs rsvg-convert (Debian librsvg2-bin).
set -eu
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png --output "corvelle-$size.png" ../corvelle.svg
done
