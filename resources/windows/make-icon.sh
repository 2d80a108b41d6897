#!/usr/bin/env bash
# Makes delvox.ico, the Windows icon of the application and the VST3, from the logo
# (../icon1024.png): 16, 32 and 48 px as 32-bit images with alpha, 256 px as PNG. Needs ImageMagick.
# The icon is committed, so a build does not run this.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

command -v convert >/dev/null || { echo "make-icon.sh: ImageMagick's convert not found" >&2; exit 1; }

for size in 256 48 32 16; do
    convert "$here/../icon1024.png" -strip -filter Lanczos -resize "${size}x${size}" \
        -define png:exclude-chunks=date,time "PNG32:$work/$size.png"
done

# ImageMagick writes the 256 px entry as PNG and the smaller ones as 32-bit BMP with alpha.
convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/256.png" "$here/delvox.ico"
