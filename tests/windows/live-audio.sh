# Sourced by tests/windows/run.sh, after the parts before it; uses its variables and helpers.
# Live audio: Delvox.exe on Wine's ALSA driver, whose default device reads a file and plays into a
# reader that takes 48 kHz in real time (tests/scripts/alsa_device.sh). Wine lists that device as
# "Out: default" and "In: default" for every device type.
echo "windows: live audio through Delvox.exe, on ALSA's default device made of files"
live_started=$(date +%s.%N)
alsa_home="$work/alsa-home"
alsa_device "$alsa_home" "$work"
alsa_test_signal "$work"
alsa_input "$work" "$work/signal.wav"
signal_frames="$(soxi -s "$work/signal.wav")"

audio_setup() {
    "$settings_tool" set "$settings" audioSetup \
        "<DEVICESETUP deviceType=\"$1\" audioOutputDeviceName=\"Out: default\" audioInputDeviceName=\"In: default\" audioDeviceRate=\"48000\"/>"
}

# live_start: the reader, then Delvox.exe on the ALSA device; waits for its window and leaves its
# geometry. Fails when Delvox.exe ends or shows no window within 30 s.
live_start() {
    local _ window=""
    alsa_record_start "$work"
    HOME="$alsa_home" wine "$exe" > "$work/live-app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 300); do
        window="$(xdotool search --onlyvisible --name '^Delvox$' 2> /dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2> /dev/null || return 1
        sleep 0.1
    done
    [ -n "$window" ] && eval "$(xdotool getwindowgeometry --shell "$window" 2> /dev/null)"
}

# live_close [OUTPUT.wav]: the close button (where app_check found it), then the reader; leaves
# the exit status in live_status ("hung" when it did not end).
live_close() {
    local window
    window="$(xdotool search --onlyvisible --name '^Delvox$' 2> /dev/null | head -n 1 || true)"
    [ -z "$window" ] || eval "$(xdotool getwindowgeometry --shell "$window" 2> /dev/null)"
    click_close $((X + close_dx)) $((Y + close_dy))
    if kill -0 "$app_pid" 2> /dev/null; then
        live_status=hung
        kill "$app_pid" 2> /dev/null || true
        wineserver -k 2> /dev/null || true
    else
        live_status=0
        wait "$app_pid" || live_status=$?
    fi
    app_pid=""
    alsa_record_stop "$work" "${1:-}"
}

# Ten starts and closes with each device type, the input muted. Audio counts when the reader took
# a quarter of a second of it within 3 s of the window showing. Wine 8 opens no stream for the
# exclusive and low-latency modes (its WASAPI refuses exclusive event-driven streams and has no
# IAudioClient3 engine period): there the application says so and plays through Windows Audio's
# shared mode.
printf '        %-34s %7s %12s %7s %7s\n' "device type" starts "clean exits" crashes audio
for type in "Windows Audio" "Windows Audio (Exclusive Mode)" "Windows Audio (Low Latency Mode)" "DirectSound"; do
    audio_setup "$type"
    "$settings_tool" set "$settings" shouldMuteInput 1
    starts=0 clean=0 crashes=0 audio=0
    for _ in $(seq 10); do
        if live_start; then
            starts=$((starts + 1))
            alsa_wait_for_frames "$work" $((alsa_rate / 4)) 3 && audio=$((audio + 1))
        fi
        live_close
        [ "$live_status" = 0 ] && clean=$((clean + 1))
        grep -q 'Unhandled page fault' "$work/live-app.log" && crashes=$((crashes + 1))
    done
    printf '        %-34s %7s %12s %7s %7s\n' "$type" "$starts/10" "$clean/10" "$crashes" "$audio/10"
    if [ "$starts" -ne 10 ] || [ "$clean" -ne 10 ] || [ "$crashes" -ne 0 ]; then
        fail "$type: $starts starts, $clean clean exits, $crashes crashes in 10 runs"
    elif [ "$audio" -eq 10 ]; then
        pass "$type: ten clean starts and closes, with audio"
    else
        fail "$type: audio in $audio of 10 runs"
    fi
done

# run_live OUTPUT.wav: Delvox.exe until the whole input has come back out.
run_live() {
    if ! live_start; then
        live_close
        fail "Delvox.exe did not start: $(tail -n 5 "$work/live-app.log")"
        return 1
    fi
    alsa_wait_for_frames "$work" $((signal_frames + alsa_rate / 2)) 60 \
        || fail "Delvox.exe played only $(alsa_recorded_frames "$work") of $signal_frames frames"
    live_close "$1"
    [ "$live_status" = 0 ] || fail "Delvox.exe: exit status $live_status"
}

audio_setup "Windows Audio"
"$settings_tool" set "$settings" shouldMuteInput 1
if run_live "$work/muted.wav"; then
    loudest="$(live_loudest "$work/muted.wav")"
    if [ "$loudest" = "-200.00" ]; then
        pass "Windows Audio, the input muted: silence out"
    else
        fail "Windows Audio, the input muted: $loudest dBFS out"
    fi
fi

# The recording and delvox-render's output of the same signal and state are lined up by the first
# frame above -60 dBFS in each, then the best shift within +-64 frames (0: no frame lost or
# repeated). Both are float throughout, so they agree to float rounding; 1e-4 (-80 dBFS) leaves
# room for that and is far below a lost frame or a wrong parameter.
"$settings_tool" write "$settings" "${live_state[@]}"
"$settings_tool" set "$settings" shouldMuteInput 0
live_render "$work/signal.wav" "$work/rendered.wav"

# live_matches OUTPUT.wav: Delvox.exe's recording lines up with delvox-render's output. A real-time
# run on a loaded machine can drop frames under Wine, and the recording then lines up at no shift;
# a second take tells such a glitch from a fault, which fails both.
live_matches() {
    local take
    for take in 1 2; do
        run_live "$1" || return 1
        if "$compare" align "$1" "$work/rendered.wav" 1e-4 > "$work/align.txt"; then
            [ "$take" = 1 ] || echo "        (second take; the first: $(cat "$work/align-first.txt"))"
            return 0
        fi
        cp "$work/align.txt" "$work/align-first.txt"
    done
    return 1
}

if live_matches "$work/live.wav"; then
    pass "Windows Audio, a stored state: $(cat "$work/align.txt")"
else
    fail "Windows Audio, a stored state: the recording differs from delvox-render's output: $(cat "$work/align.txt")"
fi
# The exclusive mode saved, which does not open here: the window says so (the sentence goes to
# stderr too), the shared mode plays the same as above, and the settings keep the saved choice.
audio_setup "Windows Audio (Exclusive Mode)"
if live_matches "$work/fallback.wav"; then
    pass "exclusive mode saved, through the fallback: $(cat "$work/align.txt")"
else
    fail "exclusive mode saved: the recording differs from delvox-render's output: $(cat "$work/align.txt")"
fi
if [ -f "$work/live-app.log" ]; then
    notice="$(grep -m 1 '^Delvox: The audio device' "$work/live-app.log" | tr -d '\r' || true)"
    if grep -qF '"Out: default" (Windows Audio (Exclusive Mode)) could not be opened (' <<< "$notice" \
        && grep -qF 'so Delvox plays through ' <<< "$notice" && grep -qF '(Windows Audio) instead' <<< "$notice"; then
        pass "exclusive mode saved: ${notice#Delvox: }"
    else
        fail "exclusive mode saved: no notice of the fallback: $(tail -n 5 "$work/live-app.log")"
    fi
    if "$settings_tool" get "$settings" audioSetup | grep -qF 'deviceType="Windows Audio (Exclusive Mode)"'; then
        pass "the settings keep the exclusive mode as the saved choice"
    else
        fail "the saved device set-up was replaced: $("$settings_tool" get "$settings" audioSetup)"
    fi
fi
echo "        live audio: $(awk -v s="$live_started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.0f", e - s }') s"
