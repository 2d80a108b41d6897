#!/usr/bin/env bash
# The LV2 plug-in in GStreamer's lv2 element (gstreamer1.0-plugins-bad) and in ecasound, as Linux
# users run them, as an unprivileged user when the suite runs as root (tests/support/as-user.sh):
# gst-inspect-1.0 lists both variants (the stereo one through its stereo port groups) with every
# property's default Delvox's own (the switches as integers and a two-value list, which GStreamer
# starts at their defaults); a gst-launch-1.0 pipeline that sets only the drive renders what
# delvox-render --raw -p PRE-GAIN=6.5 renders, stereo and mono. ecasound sets every parameter not
# given on its command line to 0 (the hi-cut, the mix, the link and the bypass too, so the drive
# alone gives the input delayed), whatever the plug-in declares: the line the documentation gives,
# with all seven values, renders what delvox-render renders, stereo and mono.
set -euo pipefail
render="$1" wavdiff="$2" bundle_parent="$3" uri="$4"
as_user="$(cd "$(dirname "$0")/../support" && pwd)/as-user.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
"$as_user" --own "$work"
export LV2_PATH="$bundle_parent" HOME="$work/home" GST_REGISTRY="$work/gst-registry.bin"
unset GST_PLUGIN_PATH GST_PLUGIN_PATH_1_0
run() { "$as_user" "$@"; }

source "$(dirname "$0")/lv2_samples.sh"

sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1 sine 300 sine 1300 vol 0.5
sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/mono.wav" synth 1 sine 220 vol 0.4
"$render" -q -f --raw -b 512 -p PRE-GAIN=6.5 "$work/in.wav" "$work/render.wav"
"$render" -q -f --raw -b 512 -p PRE-GAIN=6.5 "$work/mono.wav" "$work/render-mono.wav"

# GStreamer names an element after the URI without its scheme.
element="$(echo "${uri#*://}" | sed 's/[^A-Za-z0-9+-]/-/g')"
run gst-inspect-1.0 lv2 > "$work/elements.txt" 2>&1 || { cat "$work/elements.txt"; echo "FAIL: gst-inspect-1.0 lv2"; exit 1; }
for name in "$element: Delvox" "$element-mono: Delvox Mono"; do
    grep -Fq "$name" "$work/elements.txt" || { cat "$work/elements.txt"; echo "FAIL: gst-inspect-1.0 does not list '$name'"; exit 1; }
done
run gst-inspect-1.0 "$element" > "$work/stereo.txt" 2>&1 || { cat "$work/stereo.txt"; echo "FAIL: gst-inspect-1.0 $element"; exit 1; }
# property | its default as gst-inspect-1.0 shows it
defaults=(
    "PRE-GAIN|Default: +0 "
    "POST-GAIN|Default: +0 "
    "hi-cut|Default: +20000 "
    "low-cut|Default: +20 "
    "mix|Default: +100 "
    'link|Default: 1, "On"'
    "enabled|Default: 1 "
)
for entry in "${defaults[@]}"; do
    IFS='|' read -r property default <<< "$entry"
    sed -n "/^  $property  *:/,/Default/p" "$work/stereo.txt" | grep -Eq "$default" \
        || { cat "$work/stereo.txt"; echo "FAIL: GStreamer's default of $property is not '$default'"; exit 1; }
done
echo "gst-inspect-1.0: both variants listed, every property at Delvox's default"

# Buffers of 512 frames (audiobuffersplit), as delvox-render's blocks.
gst_render() { # ELEMENT IN OUT
    run gst-launch-1.0 -q filesrc location="$2" ! wavparse ! audioconvert ! audiobuffersplit output-buffer-duration=512/48000 \
        ! "$1" PRE-GAIN=6.5 ! audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location="$3" > "$work/gst.log" 2>&1 \
        || { cat "$work/gst.log"; echo "FAIL: gst-launch-1.0 with $1"; exit 1; }
}
gst_render "$element" "$work/in.wav" "$work/gst.wav"
compare "gst-launch-1.0 $element PRE-GAIN=6.5" "$work/gst.wav" "$work/render.wav"
gst_render "$element-mono" "$work/mono.wav" "$work/gst-mono.wav"
compare "gst-launch-1.0 $element-mono PRE-GAIN=6.5 (mono)" "$work/gst-mono.wav" "$work/render-mono.wav"

# ecasound, all seven values in port order: PRE_GAIN, POST_GAIN, hi_cut, low_cut, mix, link, enabled.
eca_render() { # PLUGIN CHANNELS IN OUT
    run ecasound -q -b:512 -f:f32_le,"$2",48000 -i "$3" -o "$4" -elv2:"$1",6.5,0,20000,20,100,1,1 > "$work/ecasound.log" 2>&1 \
        || { cat "$work/ecasound.log"; echo "FAIL: ecasound with <$1>"; exit 1; }
}
eca_render "$uri" 2 "$work/in.wav" "$work/eca.wav"
compare "ecasound -elv2:<$uri>,6.5,0,20000,20,100,1,1" "$work/eca.wav" "$work/render.wav"
eca_render "$uri-mono" 1 "$work/mono.wav" "$work/eca-mono.wav"
compare "ecasound -elv2:<$uri-mono>,6.5,0,20000,20,100,1,1 (mono)" "$work/eca-mono.wav" "$work/render-mono.wav"

exit "$failed"
