# Sourced by the live-audio tests that run a program on ALSA's default device without a sound
# card. alsa_device HOME DIR writes HOME/.asoundrc: the default PCM is an "asym" of two "file"
# PCMs over "null". Capture reads DIR/input.raw; playback writes into the FIFO DIR/output.fifo,
# which delvox_paced_reader ($paced_reader) drains at 48 kHz into DIR/output.raw, pacing the
# program in real time. Both streams are FLOAT_LE, 48 kHz, stereo, so nothing converts them (the
# file plug-in skips input when it has to convert).
# The reader must run whenever the program may open the device: opening a FIFO for writing waits
# for a reader. alsa_record_start starts it and alsa_record_stop ends it.
alsa_rate=48000
alsa_reader_pid=""

alsa_device() {
    local home="$1" dir="$2"
    mkdir -p "$home"
    rm -f "$dir/output.fifo"
    mkfifo "$dir/output.fifo"
    cat > "$home/.asoundrc" << ASOUNDRC
pcm.!default {
    type asym
    playback.pcm "delvox_playback"
    capture.pcm "delvox_capture"
}
pcm.delvox_playback {
    type file
    slave.pcm "null"
    file "$dir/output.fifo"
    format "raw"
}
pcm.delvox_capture {
    type file
    slave.pcm "null"
    file "/dev/null"
    infile "$dir/input.raw"
    format "raw"
}
ASOUNDRC
}

# alsa_input DIR WAV: the device's input, WAV as raw FLOAT_LE stereo at 48 kHz.
alsa_input() { sox "$2" -t raw -e floating-point -b 32 -c 2 -r "$alsa_rate" -L "$1/input.raw"; }

alsa_record_start() {
    rm -f "$1/output.raw"
    "$paced_reader" "$1/output.fifo" "$1/output.raw" "$alsa_rate" 8 &
    alsa_reader_pid=$!
}

# alsa_record_stop DIR WAV: ends the reader and writes what it took as WAV.
alsa_record_stop() {
    [ -n "$alsa_reader_pid" ] || return 0
    kill -TERM "$alsa_reader_pid" 2> /dev/null || true
    wait "$alsa_reader_pid" || true
    alsa_reader_pid=""
    [ -z "${2:-}" ] || sox -t raw -e floating-point -b 32 -c 2 -r "$alsa_rate" -L "$1/output.raw" "$2"
}

# alsa_recorded_frames DIR: the frames the reader has taken so far.
alsa_recorded_frames() { echo $(($(stat -c %s "$1/output.raw" 2> /dev/null || echo 0) / 8)); }

# alsa_wait_for_frames DIR FRAMES [SECONDS]: waits until the reader has taken FRAMES frames.
alsa_wait_for_frames() {
    local _
    for _ in $(seq $((${3:-30} * 10))); do
        [ "$(alsa_recorded_frames "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# The test signal of the live tests: 2 s of silence (the program starts and loads its state),
# 2 s of a sweep on the left and two tones on the right, 1 s of silence.
alsa_test_signal() {
    local dir="$1"
    sox -n -r "$alsa_rate" -c 1 -b 32 -e floating-point "$dir/left.wav" synth 2 sine 60-6000 vol 0.4 pad 2 1
    sox -n -r "$alsa_rate" -c 1 -b 32 -e floating-point "$dir/right.wav" synth 2 sine 330 sine 1000 remix 1,2 vol 0.3 pad 2 1
    sox -M "$dir/left.wav" "$dir/right.wav" "$dir/signal.wav"
}
