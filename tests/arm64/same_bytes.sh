#!/usr/bin/env bash
# same_bytes.sh NATIVE_RENDER ARM64_RENDER: delvox-render of the x86-64 build and of the aarch64
# build (under qemu-user) write the same bytes for a table of files and settings: mono and stereo,
# 44.1 and 48 kHz, WAV and FLAC in and out, several block sizes, the drive from 0 to 11, the link,
# the output gain, both filters, the mix, a preset, the latency kept, 16/24/32-bit output.
set -euo pipefail
native="$1" arm64="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Repeatable signals: pink noise with a sine sweep over it, and a loud burst that drives the
# saturator and then stops, so that the filters ring down into silence.
sox -R -n -r 48000 -c 2 -b 24 "$work/stereo48.wav" synth 1.5 pinknoise vol 0.4 : synth 1 sine 30-20000 vol 0.9 : synth 0.5 sine 0
sox -R -n -r 44100 -c 1 -b 16 "$work/mono44.wav" synth 1 sine 100-15000 vol 0.7 : synth 0.5 pinknoise vol 0.8
sox -R -n -r 44100 -c 2 -b 24 "$work/stereo44.flac" synth 1.5 pinknoise vol 0.6 : synth 0.5 sine 0
sox -R -n -r 48000 -c 1 -b 32 -e floating-point "$work/mono48.wav" synth 1 pinknoise vol 0.9 : synth 0.2 sine 0

# input | output extension | options
args=()
cases=(
    "stereo48.wav|wav|-p PRE-GAIN=0"
    "stereo48.wav|wav|-p PRE-GAIN=5.5 -b 512"
    "stereo48.wav|wav|-p PRE-GAIN=11 -b 1"
    "stereo48.wav|wav|-p PRE-GAIN=3.3 -p link=off -p POST-GAIN=-7.5 -p hi-cut=4000 -p low-cut=300 -b 37"
    "stereo48.wav|flac|-p PRE-GAIN=8 -p mix=35 -b 4096"
    "stereo48.wav|wav|--preset 'Drum Crush' --raw --bits 16"
    "mono44.wav|wav|-p PRE-GAIN=7 -p hi-cut=9000 -b 100"
    "mono44.wav|wav|-p PRE-GAIN=11 -p low-cut=2000 -p mix=70 -b 1 --bits 24"
    "stereo44.flac|flac|-p PRE-GAIN=9.9 -p hi-cut=600 -p low-cut=150 -b 333"
    "stereo44.flac|wav|--preset 'Warm Tape' -p mix=50 -b 64"
    "mono48.wav|wav|-p PRE-GAIN=2 -p link=off -p POST-GAIN=-20 -b 8192"
    "mono48.wav|flac|-p PRE-GAIN=10 -p hi-cut=12000 -p low-cut=60 -p mix=0 -b 2"
)
for row in "${cases[@]}"; do
    IFS='|' read -r input extension options <<< "$row"
    # The options as the shell would split them (a preset's name is quoted).
    eval "args=($options)"
    "$native" -q -f "${args[@]}" "$work/$input" "$work/x86_64.$extension"
    "$arm64" -q -f "${args[@]}" "$work/$input" "$work/aarch64.$extension"
    cmp -s "$work/x86_64.$extension" "$work/aarch64.$extension" \
        || fail "$input -> .$extension with $options: the aarch64 build writes other bytes ($(cmp "$work/x86_64.$extension" "$work/aarch64.$extension" || true))"
    echo "  same bytes: $input -> .$extension, $options"
done
echo "aarch64 and x86-64 delvox-render: the same bytes in all ${#cases[@]} cases"
