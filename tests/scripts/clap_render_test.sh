#!/usr/bin/env bash
# Delvox.clap in the suite's CLAP host against delvox-render: the parameters sent as events at
# frame 0 of the first block give delvox-render's output with the same values, sample for sample,
# with the latency kept (--raw), in both variants; a state saved by delvox-render loads, sounds as
# it does there and saves as the same bytes; with every parameter moving and modulated in every
# block, nothing in process() allocates.
set -euo pipefail
host="$1" module="$2" id="$3" render="$4" wavdiff="$5"
as_user="$(dirname "$0")/../support/as-user.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
"$as_user" --own "$work"

sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1.5 pinknoise vol 0.5
sox -n -r 44100 -c 1 -b 32 -e floating-point "$work/mono.wav" synth 1 pinknoise vol 0.5

# plug-in | input | host and delvox-render options
settings=(
    "$id|in.wav|-b 512 -p PRE-GAIN=5.5"
    "$id|in.wav|-b 512 -p PRE-GAIN=11 -p link=0 -p POST-GAIN=-6"
    "$id|in.wav|-b 97 -p PRE-GAIN=3 -p hi-cut=4000 -p low-cut=200 -p mix=40"
    "$id|in.wav|-b 1024 -p PRE-GAIN=8.8 -p link=1 -p mix=75 -p hi-cut=12000"
    "$id-mono|mono.wav|-b 64 -p PRE-GAIN=2.5 -p link=0 -p low-cut=1000 -p mix=60"
)
failed=0
for setting in "${settings[@]}"; do
    IFS='|' read -r plugin input options <<< "$setting"
    # shellcheck disable=SC2086 # options is a list of options
    "$as_user" "$host" --plugin "$plugin" $options "$module" "$work/$input" "$work/clap.wav" 2> "$work/clap.log" \
        || { cat "$work/clap.log"; exit 1; }
    # shellcheck disable=SC2086
    "$as_user" "$render" -q -f $options --raw "$work/$input" "$work/render.wav"
    if comparison="$("$wavdiff" "$work/clap.wav" "$work/render.wav")"; then
        echo "clap, $plugin $options: delvox-render's samples"
    else
        echo "DIFFERENT: $plugin $options: $comparison"
        failed=1
    fi
done

# A state moves between formats: delvox-render's saved state in the plug-in, and back.
"$as_user" "$render" -q -f -p PRE-GAIN=7.3 -p link=0 -p POST-GAIN=-3.5 -p hi-cut=6500 -p low-cut=90 -p mix=55 --save-state "$work/render.state"
"$as_user" "$host" --load-state "$work/render.state" --save-state "$work/clap.state" "$module" "$work/in.wav" "$work/clap.wav" 2> "$work/clap.log" \
    || { cat "$work/clap.log"; exit 1; }
"$as_user" "$render" -q -f -s "$work/render.state" --raw "$work/in.wav" "$work/render.wav"
cmp "$work/render.state" "$work/clap.state" || { echo "FAIL: the plug-in saved other bytes than the state it loaded"; failed=1; }
"$wavdiff" "$work/clap.wav" "$work/render.wav" || { echo "FAIL: the loaded state does not sound as in delvox-render"; failed=1; }
[ "$failed" = 0 ] && echo "clap: delvox-render's state loads, sounds the same and saves as the same bytes"

for variant in "$id|in.wav" "$id-mono|mono.wav"; do
    IFS='|' read -r plugin input <<< "$variant"
    for block in 256 1; do
        "$as_user" "$host" --plugin "$plugin" -b "$block" --realtime "$module" "$work/$input" "$work/out.wav" 2> "$work/clap.log" \
            || { cat "$work/clap.log"; exit 1; }
    done
    echo "clap, $plugin: no heap allocation inside process() with every parameter moving and modulated, blocks of 256 and 1"
done
exit "$failed"
