#!/usr/bin/env bash
# Draws the PNG renditions of the icon (packaging/icons/SIZE/) from its SVG.
# The program carries the PNGs, so that showing its icon needs no SVG engine;
# run this after changing the SVG and commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh icons
svg=$(ls packaging/*.svg)
name=$(basename "$svg" .svg)
for size in 16 24 32 48 64 128 256; do
  mkdir -p "packaging/icons/$size"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "packaging/icons/$size/$name.png"
done
