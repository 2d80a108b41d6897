# Sourced by the end-to-end tests of the real application ($app): a virtual display of its own, a
# temporary HOME, and helpers that start the application, check its window and close it through
# its close button. A script that starts more processes defines stop_test_processes, which the
# exit trap calls first, also on failure. The application and $settings_tool run as an
# unprivileged user when the suite runs as root (tests/support/as-user.sh), which owns $work.
work="$(mktemp -d)"
as_user="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/as-user.sh"
if [ -n "${settings_tool:-}" ]; then
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$as_user" "$settings_tool" > "$work/settings-tool"
    chmod +x "$work/settings-tool"
    settings_tool="$work/settings-tool"
fi
fail() { echo "FAIL: $*"; exit 1; }
xvfb_pid=""
app_pid=""
cleanup() {
    if declare -F stop_test_processes > /dev/null; then stop_test_processes || true; fi
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# start_display [WIDTHxHEIGHT]: a virtual screen of that size (1280x1200 unless told), in place
# of the one before.
start_display() {
    [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2> /dev/null || true; wait "$xvfb_pid" 2> /dev/null || true; }
    rm -f "$work/display"
    exec 3> "$work/display"
    # -noreset: a server that resets when its last client leaves refuses connections meanwhile.
    Xvfb -displayfd 3 -screen 0 "${1:-1280x1200}x24" -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
    # Answering, and still the server started here (not one that lost a race for the number).
    for _ in $(seq 50); do kill -0 "$xvfb_pid" 2> /dev/null && xdotool getdisplaygeometry > /dev/null 2>&1 && return 0; sleep 0.1; done
    fail "the virtual display $DISPLAY does not answer: $(cat "$work/xvfb.log")"
}
start_display "${SCREEN_SIZE:-}"
# The display started here asks for no cookie (xvfb-run's, if the suite runs in one, is not its).
unset XAUTHORITY
export HOME="$work/home"
# No JACK server answers to this name unless the test starts one, whatever runs on the machine.
export JACK_DEFAULT_SERVER="delvox-test-$$-$RANDOM"
mkdir -p "$HOME"
"$as_user" --own "$work"
settings="$HOME/.config/Delvox.settings"


# use_window_report: the application writes what its windows show to $report (its component
# trees, DELVOX_WINDOW_REPORT); shows PATTERN waits up to 5 s for a line that matches (grep -E).
use_window_report() {
    report="$work/report"
    export DELVOX_WINDOW_REPORT="$report"
}
shows() {
    for _ in $(seq 50); do grep -qE -- "$1" "$report" 2> /dev/null && return 0; sleep 0.1; done
    return 1
}

# Starts the application (as the unprivileged user, which is handed what the test wrote in $work),
# checks its window and that it keeps running; leaves app_pid and the window geometry
# (X Y WIDTH HEIGHT).
start_app() {
    "$as_user" --own "$work"
    "$as_user" "$app" > "$work/app.log" 2>&1 &
    app_pid=$!
    window=""
    for _ in $(seq 100); do
        window="$(xdotool search --onlyvisible --name '^Delvox$' 2> /dev/null | head -1 || true)"
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2> /dev/null || fail "application ended at start: $(cat "$work/app.log")"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window titled Delvox"
    sleep 2
    kill -0 "$app_pid" 2> /dev/null || fail "application did not keep running"
    window_geometry
}

# Reads the window's geometry again (X Y WIDTH HEIGHT).
window_geometry() {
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
