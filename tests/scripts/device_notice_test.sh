#!/usr/bin/env bash
# The application's device notices with JACK, read back from its window report: JACK chosen while
# no JACK server runs (saved as the type with no device, as the audio settings save it) gives a bar
# that names JACK, and no device without a name; with a server of the test's own (dummy driver)
# the next start opens its "system" device without a bar; a saved JACK device that is gone gives
# a bar that names it, JACK and the real device played through instead.
set -euo pipefail
app="$1" settings_tool="$2"
source "$(dirname "${BASH_SOURCE[0]}")/app_session.sh"
report="$work/report"
export DELVOX_WINDOW_REPORT="$report"

jack_pid=""
stop_test_processes() {
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    if [ -n "$jack_pid" ]; then
        kill "$jack_pid" 2> /dev/null || true
        for _ in $(seq 50); do kill -0 "$jack_pid" 2> /dev/null || break; sleep 0.1; done
        kill -9 "$jack_pid" 2> /dev/null || true
    fi
}
# notice: the notice bar's sentence once the window has settled (empty without one).
notice() {
    sleep 1
    grep -o 'notice ".*"' "$report" | sed 's/^notice "//; s/"$//' || true
}
no_unnamed_device() {
    grep -q '""' <<< "$1" && fail "a device without a name: $1"
    grep -q '""' "$work/app.log" && fail "a device without a name printed: $(cat "$work/app.log")"
    return 0
}
jack_setup() {
    "$settings_tool" set "$settings" audioSetup \
        "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"$1\" audioInputDeviceName=\"$1\"/>"
}

echo "JACK chosen without a JACK server: the bar names JACK"
"$settings_tool" write "$settings" PRE-GAIN=1
jack_setup ""
start_app
sentence="$(notice)"
echo "  $sentence"
[ "$sentence" = "No audio device was found (JACK), so Delvox is silent; choose a device in Options > Audio Settings." ] \
    || fail "the bar says: $sentence"
no_unnamed_device "$sentence"
close_app

export JACK_NO_AUDIO_RESERVATION=1
"$as_user" jackd -S -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 100); do "$as_user" jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
"$as_user" jack_lsp > /dev/null 2>&1 || fail "JACK server did not start: $(cat "$work/jackd.log")"

echo "the next start with a JACK server: its device opens, no bar"
start_app
sentence="$(notice)"
[ -z "$sentence" ] || fail "a bar with the JACK device open: $sentence"
no_unnamed_device "$sentence"
"$as_user" jack_lsp 2> /dev/null | grep -qx 'Delvox:out_2' || fail "no JACK ports: $("$as_user" jack_lsp 2>&1)"
close_app

echo "a saved JACK device that is gone: the bar names it, JACK and the device played through"
jack_setup "gone"
start_app
sentence="$(notice)"
echo "  $sentence"
grep -qE '^The audio device "gone" \(JACK\) could not be opened \(.+\), so Delvox plays through "system" \(JACK\) instead' <<< "$sentence" \
    || fail "the bar says: $sentence"
no_unnamed_device "$sentence"
close_app

echo "device notices: all scenarios passed"
