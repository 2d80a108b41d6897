#!/usr/bin/env bash
# delvox-render in shell pipes with sox: '-' as INPUT and OUTPUT, and pipes given by name (a FIFO,
# /dev/stdin, /dev/stdout), give byte for byte the file render of the same audio, also when sox
# writes a WAV or FLAC into the pipe with its lengths left open; --format picks standard output's
# container; ten minutes through a pipe (DELVOX_PIPE_SECONDS) take no more memory than ten
# seconds; -o refuses '-', and an empty or non-audio standard input is refused with words that say
# so. SIGINT, SIGTERM, SIGHUP and SIGPIPE during a render leave no temporary file, beside the
# OUTPUT or in $TMPDIR, and end it by that signal; a file name that is not UTF-8 is refused.
# As root, delvox-render runs as an unprivileged user (tests/support/as-user.sh), as users run it:
# standard input is spooled where such a user may write.
#   pipes.sh DELVOX_RENDER [AS_USER]
set -euo pipefail
as_user="${2:-$(cd "$(dirname "$0")/../support" && pwd)/as-user.sh}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
"$as_user" --own "$work"
# delvox-render needs no display; as-user.sh would copy one's cookie into $TMPDIR, where this checks
# that nothing is left.
unset XAUTHORITY
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$as_user" "$1" > run-render
chmod 755 run-render
render="$work/run-render"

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
refuse 2 "is not UTF-8 (byte 4 is 0xff)" sh -c '"$0" in.wav "$(printf "bad\\377.wav")"' "$render"
refuse 2 "'bad\\xff\\xfe.wav', is not UTF-8" sh -c '"$0" "$(printf "bad\\377\\376.wav")" out.wav' "$render"
[ ! -e out.wav ] || fail "a refused run wrote out.wav"
[ -z "$(ls -A | grep -v '^\(in.wav\|file.wav\|file.flac\|same.out\|same.err\|fifo.wav\|piped.flac\|peak-.*\|stat-.*\|err\|run-render\)$')" ] ||
    fail "files left behind: $(ls -A)"

echo "signals: no temporary left, the exit status tells the signal"
mkdir tmp
"$as_user" --own "$work"
sox -R -n -r 48000 -c 1 -b 16 long.wav synth 30 pinknoise vol 0.3
number() { kill -l "$1"; }
# wait_for PATTERN DIR: until a file whose name matches is in DIR (ten seconds at most).
wait_for() {
    for _ in $(seq 100); do
        ! ls -A "$2" | grep -q -- "$1" || return 0
        sleep 0.1
    done
    fail "no temporary file matching $1 appeared in $2"
}
# ended NAME SIGNAL STATUS: the run ended by SIGNAL and left nothing in tmp/ or beside its OUTPUT.
ended() {
    [ "$3" -eq $((128 + $(number "$2"))) ] || fail "$1, SIG$2: exit status $3"
    [ -z "$(ls -A tmp)" ] || fail "$1, SIG$2: left in \$TMPDIR: $(ls -A tmp)"
    [ -z "$(ls -A | grep 'partial\|^out')" ] || fail "$1, SIG$2: left beside OUTPUT: $(ls -A | grep 'partial\|^out')"
    echo "  $1, SIG$2: ended by it, nothing left"
}
for signal in INT TERM HUP PIPE; do
    # A shell starts background jobs with SIGINT ignored, which the program then keeps ignored.
    status=0
    TMPDIR="$work/tmp" env --default-signal=INT "$render" -q -b 1 long.wav out.wav &
    pid=$!
    wait_for partial .
    kill -s "$signal" "$pid"
    wait "$pid" || status=$?
    ended "a file render" "$signal" "$status"

    # Standard input from a FIFO this shell holds open: half the audio, then nothing until the end.
    status=0
    rm -f feed
    mkfifo feed
    TMPDIR="$work/tmp" env --default-signal=INT "$render" -q - out.wav < feed &
    pid=$!
    exec 3> feed
    head -c 100000 long.wav >&3
    wait_for delvox-render-input tmp
    kill -s "$signal" "$pid"
    wait "$pid" || status=$?
    exec 3>&-
    ended "standard input being spooled" "$signal" "$status"
done
rm feed
# A reader that goes away while the rendered audio goes to it.
set +e
TMPDIR="$work/tmp" "$render" -q long.wav - | head -c 1000 > /dev/null
statuses=("${PIPESTATUS[@]}")
set -e
ended "a reader gone" PIPE "${statuses[0]}"
echo "pipes: all scenarios passed"
