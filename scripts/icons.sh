#!/usr/bin/env bash
# Renders the icon's PNGs (16 to 256 pixels) from data/icons/dodoraz.svg; run it after changing
# the SVG and commit the pictures with it.
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" data/icons/dodoraz.svg \
    --output "data/icons/dodoraz-$size.png"
done
