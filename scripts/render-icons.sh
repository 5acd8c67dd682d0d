#!/usr/bin/env bash
# Renders the program's icon, packaging/icons/org.quorven.Quorven.svg, into
# the PNG sizes that are checked in beside it (the desktop's icon theme and
# the program's own window icon use them). Run it after changing the SVG;
# it needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
icons=$(cd "$(dirname "$0")/../packaging/icons" && pwd)
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$icons/org.quorven.Quorven.svg" -o "$icons/${size}x${size}/org.quorven.Quorven.png"
done
