#!/usr/bin/env bash
# The LV2 bundle as a DAW loads it, through lv2run (lilv): it lists its parameters, reports its
# latency, and with the mix at 0 a sine comes out unchanged once the reported latency is dropped.
set -euo pipefail
lv2run="$1" wavdiff="$2" bundle_parent="$3" uri="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LV2_PATH="$bundle_parent"

"$lv2run" --list "$uri" > "$work/list.txt"
for id in PRE-GAIN POST-GAIN hi-cut low-cut mix link; do
    grep -q "^  $id " "$work/list.txt" || { cat "$work/list.txt"; echo "parameter $id not listed"; exit 1; }
done

sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1 sine 997 vol 0.5
"$lv2run" -b 512 -p mix=0 -t "$uri" "$work/in.wav" "$work/out.wav" 2> "$work/run.log"
grep -q 'latency 6' "$work/run.log" || { cat "$work/run.log"; echo "latency 6 not reported"; exit 1; }
# The host sets the mix after activation, so it glides from 100 to 0 over the first 50 ms.
"$wavdiff" --skip 2400 "$work/in.wav" "$work/out.wav"
echo "lv2: sine passes unchanged at mix 0"
