#!/usr/bin/env bash
# Renders the PNG sizes of the program's icon from its SVG (ui/icons/app.svg, the picture the window
# shows too) for the desktops that want bitmaps. Run it after changing the SVG and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || scripts/install-deps.sh
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "desktop/icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" ui/icons/app.svg -o "desktop/icons/${size}x${size}/org.pelmora.Pelmora.png"
done
