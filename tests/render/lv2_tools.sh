#!/usr/bin/env bash
# The LV2 plug-in in Debian's batch hosts, which know nothing but control ports: lv2file (lv2file,
# which sets the ports after activation) and lv2apply (lilv-utils, one frame a run) load it, set its
# ports and render the same samples as delvox-render --raw (neither host compensates latency;
# lv2file with --ignore-clipping, as its clipping check otherwise changes its output); lv2file -P
# applies every factory preset as delvox-render --preset does; the mono variant renders a mono
# file as delvox-render does.
set -euo pipefail
render="$1" wavdiff="$2" bundle_parent="$3" uri="$4"
mono_uri="$uri-mono"
as_user="$(cd "$(dirname "$0")/../support" && pwd)/as-user.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$as_user" --own "$work"
export LV2_PATH="$bundle_parent"

sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1 pinknoise vol 0.5
sox -n -r 44100 -c 1 -b 32 -e floating-point "$work/mono.wav" synth 1 sine 220 vol 0.4
# lv2apply runs the plug-in one frame at a time: a shorter file.
sox "$work/in.wav" "$work/short.wav" trim 0 0.25

source "$(dirname "$0")/lv2_samples.sh"

# lv2file PORT:VALUE options | delvox-render options
cases=(
    "PRE_GAIN:5.5|-p PRE-GAIN=5.5"
    "PRE_GAIN:11 link:0 POST_GAIN:-6|-p PRE-GAIN=11 -p link=0 -p POST-GAIN=-6"
    "PRE_GAIN:3 hi_cut:4000 low_cut:200 mix:40|-p PRE-GAIN=3 -p hi-cut=4000 -p low-cut=200 -p mix=40"
)
for case in "${cases[@]}"; do
    IFS='|' read -r ports params <<< "$case"
    lv2file_options=()
    for port in $ports; do lv2file_options+=(-p "$port"); done
    "$as_user" lv2file -b 512 --ignore-clipping "${lv2file_options[@]}" -i "$work/in.wav" -o "$work/lv2file.wav" "$uri" > "$work/lv2file.log" 2>&1 \
        || { cat "$work/lv2file.log"; echo "FAIL: lv2file $ports"; exit 1; }
    # shellcheck disable=SC2086 # params is a list of options
    "$as_user" "$render" -q -f --raw -b 512 $params "$work/in.wav" "$work/render.wav"
    compare "lv2file $ports" "$work/lv2file.wav" "$work/render.wav"
done

"$as_user" lv2apply -c PRE_GAIN 7 -c hi_cut 9000 -i "$work/short.wav" -o "$work/lv2apply.wav" "$uri" > "$work/lv2apply.log" 2>&1 \
    || { cat "$work/lv2apply.log"; echo "FAIL: lv2apply"; exit 1; }
"$as_user" "$render" -q -f --raw -b 1 -p PRE-GAIN=7 -p hi-cut=9000 "$work/short.wav" "$work/render.wav"
compare "lv2apply PRE_GAIN 7 hi_cut 9000 (one frame a run)" "$work/lv2apply.wav" "$work/render.wav"

# Every factory preset by its name, as lv2file lists them.
"$as_user" lv2file -L "$uri" > "$work/presets.txt" 2>&1 || { cat "$work/presets.txt"; echo "FAIL: lv2file -L"; exit 1; }
"$as_user" "$render" --list-presets | grep -v '^ ' | sed -E 's/  .*//' > "$work/names.txt"
[ "$(wc -l < "$work/names.txt")" -ge 8 ] || { echo "FAIL: cannot read delvox-render's presets"; exit 1; }
while IFS= read -r name; do
    grep -qF "$name" "$work/presets.txt" || { cat "$work/presets.txt"; echo "FAIL: lv2file -L does not list '$name'"; exit 1; }
    "$as_user" lv2file -b 512 --ignore-clipping -P "$name" -i "$work/in.wav" -o "$work/lv2file.wav" "$uri" > "$work/lv2file.log" 2>&1 \
        || { cat "$work/lv2file.log"; echo "FAIL: lv2file -P '$name'"; exit 1; }
    "$as_user" "$render" -q -f --raw -b 512 --preset "$name" "$work/in.wav" "$work/render.wav"
    compare "lv2file -P '$name'" "$work/lv2file.wav" "$work/render.wav"
done < "$work/names.txt"

# The mono variant on a mono file, a preset and a port on top of it.
"$as_user" lv2file -b 256 --ignore-clipping -P "Warm Tape" -p mix:70 -i "$work/mono.wav" -o "$work/lv2file.wav" "$mono_uri" > "$work/lv2file.log" 2>&1 \
    || { cat "$work/lv2file.log"; echo "FAIL: lv2file on the mono variant"; exit 1; }
"$as_user" "$render" -q -f --raw -b 256 --preset "Warm Tape" -p mix=70 "$work/mono.wav" "$work/render.wav"
compare "mono variant, lv2file -P 'Warm Tape' -p mix:70" "$work/lv2file.wav" "$work/render.wav"

exit "$failed"
