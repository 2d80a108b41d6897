#!/usr/bin/env bash
# The LV2 bundle as a DAW loads it, through the suite's lilv host: its ports and metadata, its
# latency; with the mix at 0 a sine comes out unchanged once the reported latency is dropped, and
# bypassed through the lv2:enabled port (enabled=0) at full mix the same holds: the output is the
# input delayed by exactly the reported latency.
set -euo pipefail
host="$1" wavdiff="$2" bundle_parent="$3" uri="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LV2_PATH="$bundle_parent"

# The ports as hosts and saved sessions know them: these symbols, names, defaults and ranges do
# not change (docs/in-a-host.md lists them).
"$host" --list "$uri" > "$work/list.txt"
expected_ports=(
    '0 control in   PRE_GAIN  "Delvo"  default 0  range [0, 11]'
    '1 control in   POST_GAIN  "Output"  default 0  range [-20, 0]'
    '2 control in   hi_cut  "HI-CUT"  default 20000  range [20, 20000]'
    '3 control in   low_cut  "LOW-CUT"  default 20  range [20, 20000]'
    '4 control in   mix  "Mix"  default 100  range [0, 100]'
    '5 control in   link  "LINK"  default 1  range [0, 1]'
    '6 control in   enabled  "Enabled"  default 1  range [0, 1]'
    '7 control out  latency (latency)'
    '8 audio in     in_1'
    '9 audio in     in_2'
    '10 audio out    out_1'
    '11 audio out    out_2'
    '12 atom in      editor'
)
for port in "${expected_ports[@]}"; do
    sed 's/^ *//' "$work/list.txt" | grep -Fx "$port" > /dev/null \
        || { cat "$work/list.txt"; echo "FAIL: no port '$port'"; exit 1; }
done
[ "$(grep -c '^ *[0-9]' "$work/list.txt")" -eq ${#expected_ports[@]} ] || { cat "$work/list.txt"; echo "FAIL: ports other than these"; exit 1; }
echo "lv2: ${#expected_ports[@]} ports with the documented symbols, names, defaults and ranges"

# What lilv reads from the bundle (with LV2's own bundles, which define the classes): the class,
# no required feature, state and an X11 UI, the presets, no empty value (an empty e-mail IRI would
# print as the bundle's path), and a mono variant with one audio input and one output.
LV2_PATH="$bundle_parent:/usr/lib/lv2" lv2info "$uri" > "$work/info.txt"
LV2_PATH="$bundle_parent:/usr/lib/lv2" lv2info "$uri-mono" > "$work/info-mono.txt"
for expected in 'Class: +Distortion Plugin' 'hardRTCapable' 'state#interface' 'ui#X11UI' \
    'Presets:' 'Gentle Colour' 'Author Homepage: +https?://'; do
    grep -Eq "$expected" "$work/info.txt" || { cat "$work/info.txt"; echo "FAIL: lv2info shows no '$expected'"; exit 1; }
done
if grep -Eq 'Required Features|Email: *file:' "$work/info.txt"; then
    cat "$work/info.txt"; echo "FAIL: a required feature or an empty e-mail"; exit 1
fi
[ "$(grep -c 'lv2core#AudioPort' "$work/info-mono.txt")" -eq 2 ] && grep -q 'Class: *Distortion Plugin' "$work/info-mono.txt" \
    || { cat "$work/info-mono.txt"; echo "FAIL: the mono variant is not a distortion plug-in with one audio input and one output"; exit 1; }
echo "lv2info: a distortion plug-in requiring no feature, state, an X11 UI, presets; mono variant with two audio ports"

sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1 sine 997 vol 0.5

# name | host options: the ports are set before activation, where the sound starts without a glide
# or a fade.
cases=(
    "mix 0|-p mix=0"
    "bypassed, full mix|-p enabled=0"
    "bypassed, drive 11|-p enabled=0 -p PRE-GAIN=11"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name options <<< "$case"
    # shellcheck disable=SC2086 # options is a list of options
    "$host" -b 512 $options -t "$uri" "$work/in.wav" "$work/out.wav" 2> "$work/run.log" \
        || { cat "$work/run.log"; exit 1; }
    grep -q 'latency 6' "$work/run.log" || { cat "$work/run.log"; echo "$name: latency 6 not reported"; exit 1; }
    "$wavdiff" "$work/in.wav" "$work/out.wav" || { echo "$name: output is not the input delayed by 6"; exit 1; }
    echo "lv2, $name: the input delayed by the reported latency (6)"
done

# A host that sends a value that is not a number for a continuous parameter gets its default in the sound.
for nan_case in "POST-GAIN hi-cut low-cut mix|PRE-GAIN=4" "PRE-GAIN|link=0"; do
    IFS='|' read -r ids fixed <<< "$nan_case"
    nan_options=(-p "$fixed")
    for id in $ids; do nan_options+=(-p "$id=nan"); done
    "$host" -b 512 "${nan_options[@]}" -t "$uri" "$work/in.wav" "$work/nan.wav" 2> "$work/run.log" || { cat "$work/run.log"; exit 1; }
    "$host" -b 512 -p "$fixed" -t "$uri" "$work/in.wav" "$work/plain.wav" 2> "$work/run.log" || { cat "$work/run.log"; exit 1; }
    "$wavdiff" "$work/plain.wav" "$work/nan.wav" || { echo "$ids set to NaN: not the sound of their defaults"; exit 1; }
    echo "lv2, $ids set to NaN: the sound of their defaults"
done

# run() as a real-time host calls it: every input control port moved before each block, bypass
# switched on and off, in both variants; no heap allocation on the calling thread inside run().
sox -n -r 44100 -c 1 -b 32 -e floating-point "$work/mono.wav" synth 1 sine 440 vol 0.5
for variant in "$uri|$work/in.wav" "$uri-mono|$work/mono.wav"; do
    IFS='|' read -r plugin input <<< "$variant"
    for block in 256 1; do
        "$host" -b "$block" --realtime "$plugin" "$input" "$work/out.wav" 2> "$work/run.log" || { cat "$work/run.log"; exit 1; }
    done
    echo "lv2, <$plugin>: no heap allocation inside run() with every port moving, blocks of 256 and 1"
done
