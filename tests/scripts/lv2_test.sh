#!/usr/bin/env bash
# The LV2 bundle as a DAW loads it, through lv2run (lilv): it lists, reports its latency, and with
# the mix at 0 a sine comes out unchanged once the reported latency is dropped.
set -euo pipefail
lv2run="$1" wavdiff="$2" bundle_parent="$3" uri="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LV2_PATH="$bundle_parent"

"$lv2run" --list "$uri" > "$work/list.txt"
grep -qi 'latency.*6' "$work/list.txt" || { cat "$work/list.txt"; echo "latency 6 not listed"; exit 1; }

sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1 sine 997 vol 0.5
"$lv2run" -b 512 -p mix=0 -t "$uri" "$work/in.wav" "$work/out.wav"
"$wavdiff" "$work/in.wav" "$work/out.wav"
echo "lv2: sine passes unchanged at mix 0"
