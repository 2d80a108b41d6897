#!/usr/bin/env bash
# The LV2 bundle as a DAW loads it, through the suite's lilv host (run as an unprivileged user when
# the suite runs as root): its ports and metadata, its latency; with the mix at 0 a sine comes out
# unchanged once the reported latency is dropped, and bypassed through the lv2:enabled port
# (enabled=0) at full mix the same holds: the output is the input delayed by exactly the reported
# latency. Values that are not finite, in any port, before activation or later, never reach the
# sound; any sharing of audio buffers LV2 allows gives the output of separate buffers; restore()
# answers for each block of the hostile-state table; rates that are not finite and positive are
# refused; run() allocates nothing with every port moving and the editor's events coming in.
set -euo pipefail
host="$1" wavdiff="$2" bundle_parent="$3" uri="$4"
as_user="$(cd "$(dirname "$0")/../support" && pwd)/as-user.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$as_user" --own "$work"
export LV2_PATH="$bundle_parent"
host() { "$as_user" "$host" "$@"; }

# The ports as hosts and saved sessions know them: these symbols, names, defaults and ranges do
# not change (docs/in-a-host.md lists them).
host --list "$uri" > "$work/list.txt"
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
    '13 control out  output_heard'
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
    host -b 512 $options -t "$uri" "$work/in.wav" "$work/out.wav" 2> "$work/run.log" \
        || { cat "$work/run.log"; exit 1; }
    grep -q 'latency 6' "$work/run.log" || { cat "$work/run.log"; echo "$name: latency 6 not reported"; exit 1; }
    "$wavdiff" "$work/in.wav" "$work/out.wav" || { echo "$name: output is not the input delayed by 6"; exit 1; }
    echo "lv2, $name: the input delayed by the reported latency (6)"
done

# A value that is not finite in a port never reaches the sound: set before activation, the sound is
# that of the port's default; set later (from the tenth block), that of the last finite value (a
# bypass too). Short files from here on: the tests run under emulation too.
sox "$work/in.wav" "$work/short.wav" trim 0 0.3
render() { # OUT OPTIONS...
    local out="$1"
    shift
    host -b 512 "$@" -t "$uri" "$work/short.wav" "$out" 2> "$work/run.log" || { cat "$work/run.log"; exit 1; }
}
set_ports=(-p PRE-GAIN=4 -p POST-GAIN=-5 -p hi-cut=9000 -p low-cut=100 -p mix=80 -p link=0)
render "$work/defaults.wav"
render "$work/set.wav" "${set_ports[@]}"
render "$work/bypassed.wav" "${set_ports[@]}" -p enabled=0
for value in nan inf -inf; do
    for port in PRE-GAIN POST-GAIN hi-cut low-cut mix link enabled; do
        render "$work/bad.wav" -p "$port=$value"
        "$wavdiff" "$work/defaults.wav" "$work/bad.wav" > /dev/null || { echo "FAIL: $port=$value before activation: not the sound of the defaults"; exit 1; }
        render "$work/bad.wav" "${set_ports[@]}" --later "$port=$value"
        "$wavdiff" "$work/set.wav" "$work/bad.wav" > /dev/null || { echo "FAIL: $port=$value after a finite value: not the sound of that value"; exit 1; }
    done
    render "$work/bad.wav" "${set_ports[@]}" -p enabled=0 --later "enabled=$value"
    "$wavdiff" "$work/bypassed.wav" "$work/bad.wav" > /dev/null || { echo "FAIL: enabled=$value after a bypass: no longer bypassed"; exit 1; }
done
echo "lv2, NaN, inf and -inf in each of the 7 input control ports: before activation the defaults' sound, later the last finite value's"

# Shared buffers, as LV2 allows unless a plug-in declares lv2:inPlaceBroken (letters: in_1 in_2
# out_1 out_2; one letter, one buffer): the output of separate buffers, sample for sample.
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/two.wav" synth 0.3 sine 300 sine 1300 vol 0.5
sox "$work/two.wav" "$work/same.wav" remix 1 1
sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/one.wav" synth 0.3 sine 300 vol 0.5
for block in 512 97; do
    for sharing in "$uri|two.wav|ABAB ABBA ABBD ABCA" "$uri|same.wav|AACD AAAA" "$uri-mono|one.wav|AA"; do
        IFS='|' read -r plugin file modes <<< "$sharing"
        host -b "$block" -p PRE-GAIN=6 -p mix=70 "$plugin" "$work/$file" "$work/separate.wav" 2> "$work/run.log" || { cat "$work/run.log"; exit 1; }
        for mode in $modes; do
            host -b "$block" -p PRE-GAIN=6 -p mix=70 --share "$mode" "$plugin" "$work/$file" "$work/shared.wav" 2> "$work/run.log" \
                || { cat "$work/run.log"; exit 1; }
            "$wavdiff" "$work/separate.wav" "$work/shared.wav" > "$work/diff.txt" \
                || { cat "$work/diff.txt"; echo "FAIL: <$plugin> with buffers shared as $mode (blocks of $block): not the output of separate buffers"; exit 1; }
        done
    done
done
echo "lv2, buffers shared in place, crossed, one output on the other input, all four on one (mono: in place): the output of separate buffers"

# restore() and the hostile-state table, in both variants.
for plugin in "$uri" "$uri-mono"; do
    host --restore-table "$plugin" > "$work/table.txt" 2>&1 || { cat "$work/table.txt"; echo "FAIL: restore() answers for <$plugin>"; exit 1; }
done
echo "lv2, restore(): $(tail -n 1 "$work/table.txt") (refused blocks reported as failures and changing nothing)"

# Sample rates that are not finite and positive are refused at instantiation.
for rate in 0 nan inf -inf -48000; do
    if host --rate "$rate" "$uri" "$work/in.wav" "$work/out.wav" 2> "$work/run.log"; then
        echo "FAIL: instantiated at a sample rate of $rate"; exit 1
    fi
    grep -q 'did not instantiate' "$work/run.log" || { cat "$work/run.log"; echo "FAIL: rate $rate: not refused at instantiation"; exit 1; }
done
echo "lv2, sample rates 0, NaN, inf, -inf and -48000: refused at instantiation"

# The editor's word on the output, as the editor port brings it: with the link on, an output set
# by hand for this drive is heard (as with the link off); for another drive, or none, the law.
render "$work/word.wav" -p PRE-GAIN=6 -p POST-GAIN=-3 --output-word 6:-3
render "$work/hand.wav" -p PRE-GAIN=6 -p POST-GAIN=-3 -p link=0
"$wavdiff" "$work/hand.wav" "$work/word.wav" > /dev/null || { echo "FAIL: an output set by hand for this drive is not heard"; exit 1; }
render "$work/law.wav" -p PRE-GAIN=6 -p POST-GAIN=-3
for word in 5:-3 none; do
    render "$work/word.wav" -p PRE-GAIN=6 -p POST-GAIN=-3 --output-word "$word"
    "$wavdiff" "$work/law.wav" "$work/word.wav" > /dev/null || { echo "FAIL: the editor's word $word: not the law's sound"; exit 1; }
done
echo "lv2, the editor port: an output set by hand for the drive is heard with the link on; for another drive, or none, the law"

# run() as a real-time host calls it: every input control port moved before each block, bypass
# switched on and off, the editor's word and none in turn, in both variants; no heap allocation on
# the calling thread inside run().
sox -n -r 44100 -c 1 -b 32 -e floating-point "$work/mono.wav" synth 1 sine 440 vol 0.5
for variant in "$uri|$work/in.wav" "$uri-mono|$work/mono.wav"; do
    IFS='|' read -r plugin input <<< "$variant"
    for block in 256 1; do
        host -b "$block" --realtime "$plugin" "$input" "$work/out.wav" 2> "$work/run.log" || { cat "$work/run.log"; exit 1; }
    done
    echo "lv2, <$plugin>: no heap allocation inside run() with every port moving, blocks of 256 and 1"
done
