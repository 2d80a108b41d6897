#!/usr/bin/env bash
# delvox-render in shell pipes with sox: '-' as INPUT and OUTPUT, and pipes given by name (a FIFO,
# /dev/stdin, /dev/stdout), give byte for byte the file render of the same audio, also when sox
# writes a WAV or FLAC into the pipe with its lengths left open; --format picks standard output's
# container; ten minutes through a pipe (DELVOX_PIPE_SECONDS) take no more memory than ten
# seconds; -o refuses '-', and an empty or non-audio standard input is refused with words that say
# so.
set -euo pipefail
render="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

# Repeatable pink noise, 24-bit stereo.
sox -R -n -r 48000 -c 2 -b 24 in.wav synth 5 pinknoise vol 0.3
settings=(-q -p PRE-GAIN=6 -p hi-cut=9000)
"$render" "${settings[@]}" in.wav file.wav
"$render" "${settings[@]}" in.wav file.flac

# same NAME COMMAND: the command's standard output equals file.wav byte for byte, and it said nothing.
same() {
    local name="$1"
    shift
    "$@" > same.out 2> same.err || fail "$name: exit status $?: $(cat same.err)"
    [ ! -s same.err ] || fail "$name: printed $(cat same.err)"
    cmp -s file.wav same.out || fail "$name: differs from the file render: $(cmp file.wav same.out || true)"
    echo "$name: the file render, byte for byte"
}
same "a WAV file into '-', out of '-'" sh -c 'cat in.wav | "$0" "$@" - -' "$render" "${settings[@]}"
same "sox's WAV stream (sizes left open)" sh -c 'sox in.wav -t wav - | "$0" "$@" - -' "$render" "${settings[@]}"
same "sox's FLAC stream (length left at 0)" sh -c 'sox in.wav -t flac - | "$0" "$@" - -' "$render" "${settings[@]}"
same "/dev/stdin to /dev/stdout" sh -c 'cat in.wav | "$0" "$@" /dev/stdin /dev/stdout' "$render" "${settings[@]}"
mkfifo fifo.wav
(cat in.wav > fifo.wav &)
same "a FIFO by name" "$render" "${settings[@]}" fifo.wav -

"$render" "${settings[@]}" --format flac in.wav - > piped.flac
cmp -s file.flac piped.flac || fail "--format flac to standard output differs from the FLAC file render"
[ "$(sox piped.flac -n stat 2>&1 | sed -n 's/^Samples read: *//p')" = 480000 ] || fail "sox does not read the piped FLAC whole"
echo "--format flac: the FLAC file render, byte for byte, and sox reads it"

long_seconds="${DELVOX_PIPE_SECONDS:-600}"
echo "$long_seconds s through a pipe in the memory of ten seconds"
peak() { # peak resident kilobytes of delvox-render over SECONDS of pink noise piped through it
    sox -V1 -R -n -r 48000 -c 2 -b 16 -t wav - synth "$1" pinknoise vol 0.3 \
        | /usr/bin/time -f %M -o "peak-$1" "$render" -q -p PRE-GAIN=4 - - | sox -V1 -t wav - -n stat 2> "stat-$1"
    [ "$(sed -n 's/^Samples read: *//p' "stat-$1")" = $(($1 * 96000)) ] || fail "$1 s: sox read $(grep 'Samples read' "stat-$1")"
    cat "peak-$1"
}
short="$(peak 10)" long="$(peak "$long_seconds")"
echo "peak resident memory: $short kB for 10 s, $long kB for $long_seconds s"
[ "$long" -le $((short + 8192)) ] || fail "$long_seconds s took $((long - short)) kB more than 10 s"

echo "refusals"
refuse() { # refuse STATUS TEXT COMMAND...: the command ends with STATUS and prints TEXT
    local status=0 expected="$1" text="$2"
    shift 2
    "$@" > /dev/null 2> err || status=$?
    [ "$status" -eq "$expected" ] && grep -qF -- "$text" err || fail "$*: exit status $status, printed: $(cat err)"
    echo "  $(cat err)"
}
refuse 2 "standard input or output ('-') cannot be part of it" "$render" -o out - in.wav
refuse 2 "standard input or output ('-') cannot be part of it" "$render" -o - in.wav
refuse 2 "--jobs needs -o DIR" "$render" -j 2 in.wav -
refuse 1 "standard input is empty" sh -c '"$0" - out.wav < /dev/null' "$render"
refuse 1 "cannot read standard input: not a WAV, AIFF, FLAC or Ogg Vorbis file" sh -c 'echo hello | "$0" - out.wav' "$render"
[ ! -e out.wav ] || fail "a refused run wrote out.wav"
echo "pipes: all scenarios passed"
