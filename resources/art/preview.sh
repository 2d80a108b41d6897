#!/usr/bin/env bash
# Composes the panel with its knobs and the link switch at their editor positions, the way the
# editor shows them, at twice the editor's size (572 x 1032) and, optionally, at 286 x 516.
# usage: preview.sh OUT.png [drive 0..11] [link on|off] [SMALL.png]
set -euo pipefail

res="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$1"
drive="${2:-5.5}"
linkState="${3:-on}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Knob pictures are drawn inset by 10 editor px (20 here) into their slider bounds.
dialAngle=$(python3 -c "print($drive / 11 * 330)")
convert "$res/delvo_knob.png" -resize '320x320!' -virtual-pixel transparent -distort SRT "$dialAngle" "$work/dial.png"

smallKnob() # proportion -> angle from JUCE's default rotary range
{
    local angle
    angle=$(python3 -c "print(216 + $1 * 288)")
    convert "$res/knob.png" -resize '160x160!' -virtual-pixel transparent -distort SRT "$angle" "$2"
}
smallKnob 0.25 "$work/lowcut.png"
smallKnob 0.8 "$work/hicut.png"
smallKnob 1.0 "$work/mix.png"
smallKnob 0.62 "$work/output.png"

convert "$res/background.png" \
    "$work/dial.png" -geometry +126+306 -composite \
    "$work/lowcut.png" -geometry +6+126 -composite \
    "$work/hicut.png" -geometry +406+126 -composite \
    "$work/mix.png" -geometry +6+724 -composite \
    "$work/output.png" -geometry +406+724 -composite \
    "$res/link_$linkState.png" -geometry +210+760 -composite \
    -alpha off -strip -define png:compression-level=9 -define png:exclude-chunks=date,time "$out"

if [ $# -ge 4 ]; then
    convert "$out" -filter Lanczos -resize 286x516 "$4"
fi
