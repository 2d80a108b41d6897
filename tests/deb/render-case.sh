#!/bin/sh
# render-case.sh DELVOX_RENDER INPUT_DIR OUTPUT_DIR: the renders whose bytes must not depend on
# the system that runs them: a FLAC file to WAV and an Ogg Vorbis file to FLAC, through the
# decoders and the encoder linked into delvox-render. Prints the outputs' SHA-256 sums.
set -eu
"$1" -q -p PRE-GAIN=7 -p hi-cut=9000 -p mix=80 "$2/tone.flac" "$3/from-flac.wav"
"$1" -q --preset "warm tape" "$2/tone.ogg" "$3/from-ogg.flac"
cd "$3" && sha256sum from-flac.wav from-ogg.flac
