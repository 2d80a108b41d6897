#!/usr/bin/env bash
# Renders the application icon in the freedesktop hicolor sizes from the logo (../icon1024.png),
# as <size>/delvox.png. Needs ImageMagick. The icons are committed, so a build does not run this.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
command -v convert > /dev/null || { echo "make-icons.sh: ImageMagick's convert not found" >&2; exit 1; }

for size in 16 22 24 32 48 64 128 256 512; do
    mkdir -p "$here/$size"
    convert "$here/../icon1024.png" -strip -filter Lanczos -resize "${size}x${size}" \
        -define png:exclude-chunks=date,time "PNG32:$here/$size/delvox.png"
done
