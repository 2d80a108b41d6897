#!/usr/bin/env bash
# Live audio through the real application on JUCE's ALSA back-end, without a sound card: ALSA's
# default device reads a file and plays into a reader that takes 48 kHz in real time
# (alsa_device.sh), chosen in the settings at 48 kHz (ALSA's default rate in JUCE is 44.1 kHz).
#   1. The input muted (as at a first start): silence out.
#   2. A stored state with the input on: the recording equals delvox-render's output for the same
#      signal and parameters within 1e-4, aligned by the first frame above -60 dBFS in each and
#      the best shift within +-64 frames of that (reported; 0 means no frame lost or repeated).
#   3. A saved device that does not exist: the window says so (the sentence also goes to stderr),
#      the application plays through ALSA's default device instead, with the same result as in 2,
#      and the settings keep the saved device. NOTICE_SCREENSHOT=path keeps a picture of the window.
# Prints its run time.
set -euo pipefail
app="$1" settings_tool="$2" render="$3" paced_reader="$4" compare="$5"
started=$(date +%s.%N)
source "$(dirname "${BASH_SOURCE[0]}")/app_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/alsa_device.sh"
source "$(dirname "${BASH_SOURCE[0]}")/live_reference.sh"
stop_test_processes() {
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    app_pid=""
    alsa_record_stop "$work"
}

alsa_device "$HOME" "$work"
alsa_test_signal "$work"
alsa_input "$work" "$work/signal.wav"
signal_frames="$(soxi -s "$work/signal.wav")"

# run_app OUTPUT.wav [PICTURE]: starts the application, waits until the whole input has come back
# out, closes it, and keeps the recording (and a picture of the window).
run_app() {
    alsa_record_start "$work"
    start_app
    [ -z "${2:-}" ] || import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
    alsa_wait_for_frames "$work" $((signal_frames + alsa_rate / 2)) 60 || fail "the application played only $(alsa_recorded_frames "$work") frames"
    close_app
    alsa_record_stop "$work" "$1"
}

echo "ALSA's default device, the input muted: silence out"
"$settings_tool" set "$settings" audioSetup \
    '<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="default" audioInputDeviceName="default" audioDeviceRate="48000" audioDeviceBufferSize="512"/>'
run_app "$work/muted.wav"
loudest="$(live_loudest "$work/muted.wav")"
[ "$loudest" = "-200.00" ] || fail "the muted input let sound through: $loudest dBFS"

echo "a stored state with the input on: the recording equals delvox-render's output"
"$settings_tool" write "$settings" "${live_state[@]}"
"$settings_tool" set "$settings" shouldMuteInput 0
run_app "$work/live.wav"
live_render "$work/signal.wav" "$work/rendered.wav"
"$compare" align "$work/live.wav" "$work/rendered.wav" 1e-4 || fail "the live output differs from delvox-render's"
height_without_notice="$HEIGHT"

echo "a saved device that does not exist: the window says so and ALSA's default device plays"
"$settings_tool" set "$settings" audioSetup \
    '<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="delvox-gone" audioInputDeviceName="delvox-gone" audioDeviceRate="48000" audioDeviceBufferSize="512"/>'
run_app "$work/fallback.wav" "${NOTICE_SCREENSHOT:-}"
notice="$(grep -m 1 '^Delvox: ' "$work/app.log" || true)"
echo "$notice"
grep -qF 'Delvox: The audio device "delvox-gone" (ALSA) could not be opened (' <<< "$notice" \
    && grep -qF '), so Delvox plays through "default" (ALSA) instead; to change that, choose a device in Options > Audio Settings.' <<< "$notice" \
    || fail "no notice of the missing device: $(cat "$work/app.log")"
[ "$HEIGHT" -gt "$height_without_notice" ] || fail "the window did not grow by the notice: $HEIGHT, $height_without_notice without it"
"$compare" align "$work/fallback.wav" "$work/rendered.wav" 1e-4 || fail "the output through the fallback differs from delvox-render's"
"$settings_tool" get "$settings" audioSetup | grep -q 'audioOutputDeviceName="delvox-gone"' \
    || fail "the saved device was replaced: $("$settings_tool" get "$settings" audioSetup)"

echo "alsa live: all scenarios passed in $(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s"
