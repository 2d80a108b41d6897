#!/usr/bin/env bash
# Batch throughput of delvox-render: the same files rendered with -j 1 and with -j 2, timed in the
# same run; prints the seconds of each and the ratio.
#   bench/batch-throughput.sh [build/tools/delvox-render] [files] [seconds per file]
set -euo pipefail
render="${1:-$(cd "$(dirname "$0")/.." && pwd)/build/tools/delvox-render}"
files="${2:-8}" seconds="${3:-30}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/in"
for i in $(seq "$files"); do
    sox -n -r 48000 -c 2 -b 24 "$work/in/stem$i.wav" synth "$seconds" pinknoise vol 0.5
done

elapsed() {
    local start end
    start="$(date +%s.%N)"
    "$render" -q -p PRE-GAIN=5.5 -j "$1" -o "$work/out$1" "$work"/in/*.wav
    end="$(date +%s.%N)"
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

one="$(elapsed 1)"
two="$(elapsed 2)"
printf '%d files of %d s, stereo, 48 kHz\n-j 1: %.2f s\n-j 2: %.2f s\nthroughput -j 2 / -j 1: %.2f\n' \
    "$files" "$seconds" "$one" "$two" "$(awk -v a="$one" -v b="$two" 'BEGIN { print a / b }')"
cmp -s <(cd "$work/out1" && cat ./*.wav) <(cd "$work/out2" && cat ./*.wav) || { echo "outputs differ" >&2; exit 1; }
