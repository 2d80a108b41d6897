#!/usr/bin/env bash
# Live audio through the real application: a JACK server of the test's own (dummy driver, 48 kHz,
# periods of 256), the application under a virtual display with a temporary HOME, and a player
# and recorder (delvox_jack_loop) around it.
#   1. First start without a settings file: the application picks JACK by itself and, with its
#      input muted, records silence.
#   2. A stored state and input unmuted: the recording equals delvox-render's output for the same
#      signal and parameters within 1e-5. The player's own signal is recorded beside the outputs
#      and marks the frame where the signal entered; from there the comparison searches the
#      integer shift that fits best (+-2048 frames) and reports it (0: the render's latency of
#      6 frames is the whole delay).
#   3. The drive dial turned with the mouse while a tone plays: the recorded level follows.
# Prints its run time. Every process it starts is stopped on exit, also on failure.
set -euo pipefail
app="$1" settings_tool="$2" render="$3" loop="$4" compare="$5"
started=$(date +%s.%N)
source "$(dirname "${BASH_SOURCE[0]}")/app_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/live_reference.sh"

jack_pid=""
loop_pid=""
stop_test_processes() {
    [ -n "$loop_pid" ] && kill "$loop_pid" 2> /dev/null || true
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    app_pid=""
    if [ -n "$jack_pid" ]; then
        kill "$jack_pid" 2> /dev/null || true
        for _ in $(seq 50); do kill -0 "$jack_pid" 2> /dev/null || break; sleep 0.1; done
        kill -9 "$jack_pid" 2> /dev/null || true
    fi
}

export JACK_NO_AUDIO_RESERVATION=1
# The server takes the name app_session.sh gave JACK_DEFAULT_SERVER. Synchronous mode: the server
# waits for every client in each period, so a busy machine slows the graph down instead of
# dropping periods.
"$as_user" jackd -S -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 100); do "$as_user" jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
"$as_user" jack_lsp > /dev/null 2>&1 || fail "JACK server did not start: $(cat "$work/jackd.log")"

# Waits for the application's JACK ports.
wait_for_ports() {
    for _ in $(seq 100); do
        "$as_user" jack_lsp 2> /dev/null | grep -qx 'Delvox:out_2' && { window_geometry; return 0; }
        sleep 0.1
    done
    fail "the application has no JACK ports: $(cat "$work/app.log")"
}

# levels FILE: the recorded level (dBFS) per 250 ms window, "seconds level" per line.
levels() { "$compare" levels "$1" 250; }

sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/left.wav" synth 2 sine 60-6000 vol 0.4
sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/right.wav" synth 2 sine 330 sine 1000 remix 1,2 vol 0.3
sox -M "$work/left.wav" "$work/right.wav" "$work/signal.wav"

echo "first start with a JACK server: JACK is chosen, the muted input records silence"
start_app
wait_for_ports
"$as_user" "$loop" Delvox "$work/signal.wav" "$work/muted.wav" 0.25 0.25
loudest="$(live_loudest "$work/muted.wav")"
[ "$loudest" = "-200.00" ] || fail "the muted input let sound through: $loudest dBFS"
close_app

echo "a stored state with the input on: the recording equals delvox-render's output"
"$settings_tool" write "$settings" "${live_state[@]}"
"$settings_tool" set "$settings" shouldMuteInput 0
"$settings_tool" set "$settings" audioSetup \
    '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system" audioDeviceRate="48000" audioDeviceBufferSize="256"/>'
start_app
wait_for_ports
"$as_user" "$loop" Delvox "$work/signal.wav" "$work/live.wav" 0.25 0.25
live_render "$work/signal.wav" "$work/rendered.wav" -b 256
"$compare" match "$work/live.wav" "$work/signal.wav" "$work/rendered.wav" 1e-5 \
    || fail "the live output differs from delvox-render's"

echo "the drive dial turned with the mouse while a tone plays"
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/tone.wav" synth 5 sine 440 vol 0.03
"$as_user" "$loop" Delvox "$work/tone.wav" "$work/turned.wav" 0 0 &
loop_pid=$!
sleep 1.5
# The dial's centre is 143, 233 in the 286 x 516 editor, which fills the window above its 1-pixel
# bottom border; dragging up turns it clockwise.
dial_x=$((X + 1 + 143)) dial_y=$((Y + HEIGHT - 1 - 516 + 233))
xdotool mousemove "$dial_x" "$dial_y" mousedown 1
for step in $(seq 1 15); do
    xdotool mousemove "$dial_x" $((dial_y - 10 * step))
    sleep 0.1
done
xdotool mouseup 1
wait "$loop_pid" || fail "the tone was not recorded"
loop_pid=""
levels "$work/turned.wav" | tee "$work/levels.txt"
before="$(sed -n 2p "$work/levels.txt" | cut -d' ' -f2)"
after="$(tail -2 "$work/levels.txt" | head -1 | cut -d' ' -f2)"
awk -v a="$before" -v b="$after" 'BEGIN { exit !(b - a > 6) }' \
    || fail "the level did not follow the dial: $before dBFS before, $after dBFS after"
echo "level before the turn $before dBFS, after $after dBFS"
close_app
drive="$("$settings_tool" print "$settings" | sed -n 's/^PRE-GAIN=//p')"
awk -v d="$drive" 'BEGIN { exit !(d > 4.5) }' || fail "the drive was not stored turned: $drive"

echo "live: all scenarios passed in $(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s"
