#!/usr/bin/env bash
# The LV2 plug-in in jalv, a real LV2 host, on a JACK server of the test's own (dummy driver):
# - jalv's command line (the console jalv, commands on its standard input) lists the factory
#   presets, loads one, which sets the ports to its values, and sets a port over it;
# - jalv.gtk3 under a virtual display shows the editor as the plug-in's X11 UI (no instance access)
#   at 286 x 516 with a preset and a port set from its command line, and quits through its menu's
#   shortcut with status 0; so it does with NaN and infinities given for every control port; with
#   the link on, dragging the editor's output knob sends the plug-in the editor's word on the output
#   (jalv --dump shows the event reach the plug-in's editor port).
# jalv and its JACK server run as an unprivileged user when the suite runs as root.
set -euo pipefail
bundle_parent="$(cd "$1" && pwd)" uri="$2"
source "$(dirname "$0")/lv2_session.sh"
start_xvfb
start_jack
export HOME="$work/home" LV2_PATH="$bundle_parent"
mkdir -p "$HOME"
"$as_user" --own "$HOME"

preset="$uri#preset_warm_tape"
mkfifo "$work/commands"
"$as_user" stdbuf -oL jalv "$uri" < "$work/commands" > "$work/jalv.log" 2>&1 &
jalv_pid=$!
started "$jalv_pid"
exec 4> "$work/commands"
wait_for '^enabled = ' "$work/jalv.log" "$jalv_pid" || fail "jalv did not start the plug-in"
echo "presets" >&4
wait_for "^$preset \(Warm Tape\)" "$work/jalv.log" "$jalv_pid" || fail "jalv does not list the preset Warm Tape"
echo "preset $preset" >&4
echo "set PRE_GAIN 7" >&4
echo "controls" >&4
# Warm Tape's values with the drive set over it, as the last listing shows them.
expected="PRE_GAIN = 7.000000|POST_GAIN = -9.100000|hi_cut = 12000.000000|low_cut = 30.000000|mix = 100.000000|link = 0.000000|enabled = 1.000000"
listing=""
for _ in $(seq 100); do
    listing="$(grep -Eo '[A-Za-z_]+ = -?[0-9.]+' "$work/jalv.log" | tail -n 7 | paste -sd'|')"
    [ "$listing" = "$expected" ] && break
    sleep 0.1
done
[ "$listing" = "$expected" ] || fail "jalv's controls after the preset and the drive: $listing"
exec 4>&-
echo "jalv: preset Warm Tape loaded, PRE_GAIN set to 7 over it"

# jalv.gtk3 ARGUMENTS... -- the editor at 286 x 516, and Ctrl+Q ends jalv with status 0. With
# in_session set, that command runs first, given the editor's position on the screen, and SIGINT
# (Ctrl+C in its terminal) ends jalv: the editor has the keyboard after a click.
in_session=""
editor_session() {
    "$as_user" stdbuf -oL jalv.gtk3 "$@" "$uri" > "$work/jalv-gtk.log" 2>&1 &
    local gtk_pid=$! plugin_window="" toplevel="" status=0
    started "$gtk_pid"
    for _ in $(seq 200); do
        plugin_window="$(xwininfo -root -tree 2> /dev/null | grep -E " ${editor_size}\+" | head -n 1 || true)"
        [ -n "$plugin_window" ] && break
        kill -0 "$gtk_pid" 2> /dev/null || fail "jalv.gtk3 $* ended at start"
        sleep 0.1
    done
    [ -n "$plugin_window" ] || fail "jalv.gtk3 $*: no window of ${editor_size} (windows: $(xwininfo -root -tree | grep -Eo '[0-9]+x[0-9]+\+' | sort -u | tr '\n' ' '))"
    echo "jalv.gtk3 $*: the plug-in's UI at $(echo "$plugin_window" | sed 's/^ *//')"
    if [ -n "$in_session" ]; then
        "$in_session" $(xwininfo -id "$(echo "$plugin_window" | awk '{print $1}')" \
            | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
    fi

    toplevel="$(xdotool search --pid "$gtk_pid" --onlyvisible --name 'Delvox' 2> /dev/null | head -n 1 || true)"
    [ -n "$toplevel" ] || fail "no jalv window named Delvox"
    local how="Ctrl+Q"
    if [ -n "$in_session" ]; then
        how="SIGINT"
        kill -INT "$gtk_pid"
    else
        xdotool windowfocus --sync "$toplevel"
        xdotool key --clearmodifiers ctrl+q
    fi
    for _ in $(seq 100); do kill -0 "$gtk_pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$gtk_pid" 2> /dev/null && fail "jalv.gtk3 $*: still running after $how"
    wait "$gtk_pid" || status=$?
    [ "$status" -eq 0 ] || fail "jalv.gtk3 $*: exit status $status"
    echo "jalv.gtk3 $*: quit on $how with status 0"
}
editor_size="286x516"
editor_session --preset "$preset" --control "PRE_GAIN=11"
editor_session --control PRE_GAIN=nan --control POST_GAIN=inf --control hi_cut=-inf --control low_cut=nan \
    --control mix=inf --control link=nan --control enabled=-inf

# The drive knob up, then the output knob down by hand (their centres in the editor at 100 %).
drag_knobs() { # EDITOR-X EDITOR-Y
    local knob
    for knob in "143 233 60" "243 402 -40"; do
        read -r x y pixels <<< "$knob"
        xdotool mousemove $(($1 + x)) $(($2 + y)) mousedown 1
        for step in $(seq 1 10); do xdotool mousemove $(($1 + x)) $(($2 + y - pixels * step / 10)); sleep 0.05; done
        xdotool mouseup 1
        sleep 0.5
    done
}
in_session=drag_knobs
editor_session --dump
in_session=""
grep -A 2 '^## UI => Plugin' "$work/jalv-gtk.log" | grep -q 'delvox#OutputByHand' \
    || fail "jalv.gtk3: the output knob dragged with link on sent the plug-in no word on its editor port"
echo "jalv.gtk3: the output knob dragged with link on reached the plug-in as the editor's word on the output"
