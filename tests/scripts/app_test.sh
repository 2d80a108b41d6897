#!/usr/bin/env bash
# The real application under a virtual display with a temporary HOME and no sound card: it opens
# its window, keeps running, ends cleanly through its close button, and keeps the processor state
# in its settings file across runs. SCREENSHOT=path keeps a picture of the window.
set -euo pipefail
app="$1" settings_tool="$2"
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2> /dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export HOME="$work/home"
mkdir -p "$HOME"
settings="$HOME/.config/Delvox.settings"

fail() { echo "FAIL: $*"; exit 1; }

# Starts the application, checks its window and that it keeps running; leaves app_pid and the
# window geometry (X Y WIDTH HEIGHT).
start_app() {
    "$app" > "$work/app.log" 2>&1 &
    app_pid=$!
    window=""
    for _ in $(seq 100); do
        window="$(xdotool search --name '^Delvox$' 2> /dev/null | head -1 || true)"
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2> /dev/null || fail "application ended at start: $(cat "$work/app.log")"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window titled Delvox"
    sleep 2
    kill -0 "$app_pid" 2> /dev/null || fail "application did not keep running"
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

# JUCE draws this window's title bar itself; its close button is the right-most one in it.
close_app() {
    xdotool mousemove $((X + WIDTH - 16)) $((Y + 13)) click 1
    local status=0
    for _ in $(seq 100); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2> /dev/null && fail "application still running after its close button was clicked"
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
    [ -f "$settings" ] || fail "no settings file"
}

defaults=$'PRE-GAIN=0\nPOST-GAIN=0\nhi-cut=20000\nlow-cut=20\nmix=100\nlink=1'

echo "first start"
start_app
[ "$WIDTH" -eq 288 ] || echo "note: window width $WIDTH"
close_app
[ "$("$settings_tool" print "$settings")" = "$defaults" ] || fail "first close did not store the defaults: $("$settings_tool" print "$settings")"

echo "restores a stored state and writes it back unchanged"
"$settings_tool" write "$settings" PRE-GAIN=3 POST-GAIN=-6.5 hi-cut=8000 low-cut=120 mix=70 link=0
before="$("$settings_tool" raw "$settings")"
start_app
if [ -n "${SCREENSHOT:-}" ]; then
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SCREENSHOT"
fi
close_app
[ "$("$settings_tool" raw "$settings")" = "$before" ] || fail "state changed: $("$settings_tool" print "$settings")"

echo "a damaged state leaves the defaults"
"$settings_tool" write-raw "$settings" "12.not-a-state-block"
start_app
close_app
[ "$("$settings_tool" print "$settings")" = "$defaults" ] || fail "damaged state: $("$settings_tool" print "$settings")"

echo "app: all scenarios passed"
