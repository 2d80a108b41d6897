#!/usr/bin/env bash
# Renders the editor's artwork from the drawings in art/ into the PNG files next to this script.
# Needs python3, rsvg-convert (librsvg2-bin), ImageMagick and the fonts fonts-bebas-neue and
# fonts-dejavu-core. The PNG files are committed, so a normal build does not run this.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for tool in python3 rsvg-convert convert fc-list; do
    command -v "$tool" >/dev/null || { echo "generate.sh: $tool not found" >&2; exit 1; }
done
for font in "Bebas Neue" "DejaVu Serif"; do
    fc-list ":family=$font" | grep -q . || { echo "generate.sh: font '$font' not installed" >&2; exit 1; }
done

python3 "$here/art/artwork.py" "$work"

# name width height png-type
while read -r name width height type; do
    rsvg-convert --width "$width" --height "$height" --keep-aspect-ratio=false \
        "$work/$name.svg" --output "$work/$name.png"
    if [ "$type" = rgb ]; then
        # The panel covers the whole editor: no alpha channel at all.
        convert "$work/$name.png" -background black -alpha remove -alpha off -strip \
            -define png:compression-level=9 -define png:exclude-chunks=date,time "PNG24:$here/$name.png"
    else
        convert "$work/$name.png" -strip -define png:compression-level=9 \
            -define png:exclude-chunks=date,time "PNG32:$here/$name.png"
    fi
    echo "$name.png: ${width}x${height} $type"
done <<'LIST'
background 572 1032 rgb
delvo_knob 321 322 rgba
knob 153 153 rgba
link_on 151 152 rgba
link_off 151 152 rgba
icon1024 1024 1024 rgba
LIST
