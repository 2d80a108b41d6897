#!/usr/bin/env bash
# The LV2 plug-in's state through its state interface, driven by the suite's lilv host: it saves
# the same block as the application and delvox-render (a preset's block is byte for byte the
# preset's state file), a save right after a port change holds the new value, and a saved block
# restored into a new instance, whose ports stay at their defaults, gives the sound of the values it
# holds, also in the mono variant.
set -euo pipefail
render="$1" lv2host="$2" wavdiff="$3" bundle_parent="$4" uri="$5" presets="$6"
as_user="$(cd "$(dirname "$0")/../support" && pwd)/as-user.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$as_user" --own "$work"
export LV2_PATH="$bundle_parent"

sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 0.5 pinknoise vol 0.5
sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/mono.wav" synth 0.5 sine 330 vol 0.5
run() { "$as_user" "$lv2host" -b 512 "$@" 2> "$work/run.log" || { cat "$work/run.log"; exit 1; }; }

for name in "Warm Tape" "Drum Crush"; do
    run --preset "$name" --save-block "$work/saved.state" "$uri" "$work/in.wav" "$work/out.wav"
    cmp "$work/saved.state" "$presets/app/$name.state" \
        || { echo "FAIL: the block saved after preset '$name' is not the preset's state file"; exit 1; }
    echo "lv2 state after preset '$name': byte for byte the application's state file"
done

# Ports changed after the last run(), as a host saves a session at once after a change: the block
# holds the new values (the state file delvox-render writes for them, byte for byte).
run -p PRE-GAIN=8 -p mix=0 --set-before-save mix=100 --set-before-save hi-cut=5000 --save-block "$work/saved.state" \
    "$uri" "$work/in.wav" "$work/out.wav"
"$as_user" "$render" -q -f -p PRE-GAIN=8 -p hi-cut=5000 --save-state "$work/expected.state"
cmp "$work/saved.state" "$work/expected.state" || { echo "FAIL: a block saved right after a port change does not hold the new value"; exit 1; }
echo "lv2 state saved right after a port change: the new values (delvox-render's state file for them)"

# Every port moved, saved, restored into a fresh instance.
set_ports=(-p PRE-GAIN=9 -p POST-GAIN=-12.5 -p hi-cut=7000 -p low-cut=90 -p mix=60 -p link=0)
run "${set_ports[@]}" --save-block "$work/saved.state" "$uri" "$work/in.wav" "$work/by-ports.wav"
run --load-block "$work/saved.state" "$uri" "$work/in.wav" "$work/restored.wav"
"$wavdiff" "$work/by-ports.wav" "$work/restored.wav" || { echo "FAIL: the restored state does not sound as the ports it was saved from"; exit 1; }
"$as_user" "$render" -q -f --raw -b 512 -s "$work/saved.state" "$work/in.wav" "$work/render.wav"
"$wavdiff" "$work/render.wav" "$work/restored.wav" || { echo "FAIL: the restored state does not sound as delvox-render -s of its block"; exit 1; }
run --load-block "$work/saved.state" --save-block "$work/again.state" "$uri" "$work/in.wav" "$work/restored.wav"
cmp "$work/saved.state" "$work/again.state" || { echo "FAIL: a restored block is not saved back unchanged"; exit 1; }
echo "lv2 state round trip: restored sound = the ports' sound = delvox-render -s; saved back unchanged"

run --load-block "$work/saved.state" "$uri-mono" "$work/mono.wav" "$work/mono-restored.wav"
"$as_user" "$render" -q -f --raw -b 512 -s "$work/saved.state" "$work/mono.wav" "$work/mono-render.wav"
"$wavdiff" "$work/mono-render.wav" "$work/mono-restored.wav" || { echo "FAIL: the mono variant's restored state"; exit 1; }
echo "lv2 mono variant: the same block restored gives delvox-render -s on a mono file"
