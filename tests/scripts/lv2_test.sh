#!/usr/bin/env bash
# The LV2 bundle as a DAW loads it, through the suite's lilv host: it lists its parameters,
# reports its latency, with the mix at 0 a sine comes out unchanged once the reported latency is
# dropped, and bypassed through the lv2:enabled port (enabled=0) at full mix the same holds: the
# output is the input delayed by exactly the reported latency.
set -euo pipefail
host="$1" wavdiff="$2" bundle_parent="$3" uri="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LV2_PATH="$bundle_parent"

"$host" --list "$uri" > "$work/list.txt"
for id in PRE-GAIN POST-GAIN hi-cut low-cut mix link; do
    grep -q "^  $id " "$work/list.txt" || { cat "$work/list.txt"; echo "parameter $id not listed"; exit 1; }
done
grep -Eq '^ +[0-9]+ control in +enabled$' "$work/list.txt" || { cat "$work/list.txt"; echo "no enabled port"; exit 1; }

sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1 sine 997 vol 0.5

# name | host options | frames to skip: the host sets the mix after activation, so it glides from
# 100 to 0 over the first 50 ms; the bypass starts at the first block and crossfades over a few ms.
cases=(
    "mix 0|-p mix=0|2400"
    "bypassed, full mix|-c enabled=0|480"
    "bypassed, drive 11|-c enabled=0 -p PRE-GAIN=11|480"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name options skip <<< "$case"
    # shellcheck disable=SC2086 # options is a list of options
    "$host" -b 512 $options -t "$uri" "$work/in.wav" "$work/out.wav" 2> "$work/run.log" \
        || { cat "$work/run.log"; exit 1; }
    grep -q 'latency 6' "$work/run.log" || { cat "$work/run.log"; echo "$name: latency 6 not reported"; exit 1; }
    "$wavdiff" --skip "$skip" "$work/in.wav" "$work/out.wav" || { echo "$name: output is not the input delayed by 6"; exit 1; }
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
