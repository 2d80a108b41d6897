#!/usr/bin/env bash
# delvox-render against the LV2 build run in the suite's lilv host (delvox_lv2host), which sets
# every parameter's control port across the settings: the same input, parameters and block size
# must give the same output sample for sample, aligned (the host with -t, the tool's default) and
# with the latency kept (the host without -t, the tool's --raw). The host sets the ports before
# activation, where the sound starts at their values as delvox-render's does, without a glide.
set -euo pipefail
render="$1" lv2host="$2" wavdiff="$3" bundle_parent="$4" uri="$5"
as_user="$(cd "$(dirname "$0")/../support" && pwd)/as-user.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$as_user" --own "$work"
export LV2_PATH="$bundle_parent"

sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1.5 pinknoise vol 0.5

settings=(
    "-b 512 -p PRE-GAIN=5.5"
    "-b 512 -p PRE-GAIN=11 -p link=0 -p POST-GAIN=-6"
    "-b 97 -p PRE-GAIN=3 -p hi-cut=4000 -p low-cut=200 -p mix=40"
    "-b 1024 -p PRE-GAIN=8.8 -p link=1 -p mix=75 -p hi-cut=12000"
    "-b 64 -p PRE-GAIN=2.5 -p link=0 -p low-cut=1000 -p mix=0"
)

failed=0
for setting in "${settings[@]}"; do
    for mode in aligned raw; do
        if [ "$mode" = aligned ]; then lv2_mode=(-t) render_mode=(); else lv2_mode=() render_mode=(--raw); fi
        # shellcheck disable=SC2086 # each setting is a list of options
        "$as_user" "$lv2host" $setting "${lv2_mode[@]}" "$uri" "$work/in.wav" "$work/lv2.wav" 2> "$work/lv2.log" \
            || { cat "$work/lv2.log"; exit 1; }
        # shellcheck disable=SC2086
        "$as_user" "$render" -q -f $setting "${render_mode[@]}" "$work/in.wav" "$work/render.wav"
        if ! comparison="$("$wavdiff" "$work/lv2.wav" "$work/render.wav")"; then
            echo "DIFFERENT ($mode) $setting: $comparison"
            failed=1
        fi
    done
done

[ "$failed" = 0 ] && echo "delvox-render matches the LV2 build at ${#settings[@]} settings, aligned and raw"
exit "$failed"
