#!/usr/bin/env bash
# The LV2 bundle with its own editor in jalv (jalv.gtk3), a real LV2 host, under a virtual display
# with a JACK server on its dummy driver: the plug-in window opens at the editor's size, the drive
# set on jalv's command line reaches the plug-in (its editor moves the linked output gain, which
# the plug-in reports back to jalv), and jalv quits through its menu's shortcut with status 0.
# Everything started here is stopped here, also on failure.
set -euo pipefail
bundle_parent="$(cd "$1" && pwd)" uri="$2"
editor_size="286x516"
work="$(mktemp -d)"
xvfb_pid="" jack_pid="" jalv_pid=""
cleanup() {
    for pid in "$jalv_pid" "$jack_pid" "$xvfb_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2> /dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do echo "--- $(basename "$log")"; tail -n 40 "$log"; done
    exit 1
}

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# A JACK server of this run's own, found by its name; clients must not start another one.
export JACK_DEFAULT_SERVER="delvox-jalv-$$-$RANDOM" JACK_NO_START_SERVER=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jack_pid=$!
jack_wait -w -t 10 > /dev/null 2>&1 || fail "the JACK server did not start"

export HOME="$work/home" LV2_PATH="$bundle_parent"
mkdir -p "$HOME"

# jalv names a parameter by a symbol made from its IRI; the drive is the one ending in PRE_GAIN.
drive=11
stdbuf -oL jalv.gtk3 --dump --control "delvox_PRE_GAIN=$drive" "$uri" > "$work/jalv.log" 2>&1 &
jalv_pid=$!

# JUCE's editor is a child window inside jalv's window, at the editor's size.
plugin_window=""
for _ in $(seq 200); do
    plugin_window="$(xwininfo -root -tree 2> /dev/null | grep -E " ${editor_size}\+" | head -n 1 || true)"
    [ -n "$plugin_window" ] && break
    kill -0 "$jalv_pid" 2> /dev/null || fail "jalv ended at start"
    sleep 0.1
done
[ -n "$plugin_window" ] || fail "no window of ${editor_size} (windows: $(xwininfo -root -tree | grep -Eo '[0-9]+x[0-9]+\+' | sort -u | tr '\n' ' '))"
echo "plug-in window: $(echo "$plugin_window" | sed 's/^ *//')"

# The editor follows the drive with the linked output gain and the plug-in sends that change to
# jalv as a patch:Set of POST-GAIN, which jalv's dump shows.
reported=""
for _ in $(seq 100); do
    reported="$(grep -A 3 'POST-GAIN>' "$work/jalv.log" | grep -Eo 'patch:value "?-?[0-9.e+-]+' | tail -n 1 | grep -Eo '\-?[0-9.e+-]+$' || true)"
    [ -n "$reported" ] && break
    sleep 0.1
done
[ -n "$reported" ] || fail "the plug-in reported no output gain after the drive was set"
echo "drive $drive from jalv: the plug-in reports POST-GAIN $reported dB"
awk -v v="$reported" 'BEGIN { exit !(v < -1.0) }' || fail "POST-GAIN $reported dB does not follow drive $drive"

kill -0 "$jalv_pid" 2> /dev/null || fail "jalv ended early"
toplevel="$(xdotool search --pid "$jalv_pid" --onlyvisible --name 'Delvox' 2> /dev/null | head -n 1 || true)"
[ -n "$toplevel" ] || fail "no jalv window named Delvox"
xdotool windowfocus --sync "$toplevel"
xdotool key --clearmodifiers ctrl+q
status=0
for _ in $(seq 100); do kill -0 "$jalv_pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$jalv_pid" 2> /dev/null && fail "jalv still running after Ctrl+Q"
wait "$jalv_pid" || status=$?
jalv_pid=""
[ "$status" -eq 0 ] || fail "jalv exit status $status"
echo "jalv: plug-in window ${editor_size}, parameter reached the plug-in, quit with status 0"
