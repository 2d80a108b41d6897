#!/usr/bin/env bash
# The real application under a virtual display with a temporary HOME and no sound card: --help and
# --version answer without a window, also without a display; it opens its window without a word
# from libjack although no JACK server runs, keeps running, ends cleanly through its close button,
# and keeps the processor state in its settings file across runs; its state file choosers start in
# PRESETS (the installed factory presets, when given) until the user has chosen a file, and nowhere
# in particular without. SCREENSHOT=path keeps a picture of the window as it opens with a sound
# card (the notice of a start without one dismissed).
set -euo pipefail
app="$1" settings_tool="$2" presets="${3:-}"
source "$(dirname "${BASH_SOURCE[0]}")/app_session.sh"
[ -z "${SCREENSHOT:-}" ] || export DELVOX_WINDOW_REPORT="$work/report"

defaults=$'PRE-GAIN=0\nPOST-GAIN=0\nhi-cut=20000\nlow-cut=20\nmix=100\nlink=1'

echo "--help and --version print and end, with or without a display"
for display in "$DISPLAY" ""; do
    help="$(env -u WAYLAND_DISPLAY DISPLAY="$display" "$app" --help)" || fail "--help: exit status $?"
    # The program's file name: Delvox in the build tree, delvox where a package installed it.
    [ "$(head -n 1 <<< "$help")" = "Usage: $(basename "$app") [--help | --version]" ] || fail "--help printed: $help"
    grep -q -- '--version  print the version and exit' <<< "$help" || fail "--help lists no --version: $help"
    version="$(env -u WAYLAND_DISPLAY DISPLAY="$display" "$app" --version)" || fail "--version: exit status $?"
    [ "$version" = "Delvox 1.0" ] || fail "--version printed: $version"
done
[ ! -e "$settings" ] || fail "--help or --version wrote a settings file"
echo "$version; --help: $(head -n 1 <<< "$help")"

echo "first start: no JACK server, and nothing from libjack"
start_app
[ "$WIDTH" -eq 288 ] || echo "note: window width $WIDTH"
close_app
if grep -Eiq 'jack|cannot connect to server' "$work/app.log"; then
    fail "libjack spoke at start: $(cat "$work/app.log")"
fi
[ "$("$settings_tool" print "$settings")" = "$defaults" ] || fail "first close did not store the defaults: $("$settings_tool" print "$settings")"
last_file="$("$settings_tool" get "$settings" lastStateFile || true)"
[ "$last_file" = "$presets" ] || fail "lastStateFile after the first start: '$last_file', expected '$presets'"

if [ -n "$presets" ]; then
    echo "a state file the user chose stays the choosers' start"
    "$settings_tool" set "$settings" lastStateFile "$HOME/mine.state"
    start_app
    close_app
    last_file="$("$settings_tool" get "$settings" lastStateFile || true)"
    [ "$last_file" = "$HOME/mine.state" ] || fail "lastStateFile changed to '$last_file'"
fi

echo "restores a stored state and writes it back unchanged"
"$settings_tool" write "$settings" PRE-GAIN=3 POST-GAIN=-6.5 hi-cut=8000 low-cut=120 mix=70 link=0
before="$("$settings_tool" raw "$settings")"
start_app
if [ -n "${SCREENSHOT:-}" ]; then
    read -r bx by bw bh _ < <(grep -E 'button "Dismiss"' "$work/report" | head -1) || fail "no notice to dismiss"
    xdotool mousemove $((X + bx + bw / 2)) $((Y + by + bh / 2)) click 1 mousemove 0 0
    sleep 1
    window_geometry
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SCREENSHOT"
fi
close_app
[ "$("$settings_tool" raw "$settings")" = "$before" ] || fail "state changed: $("$settings_tool" print "$settings")"

# The message about a stored state that cannot be loaded is showing; its OK button closes it.
dismiss_state_message() {
    local alert=""
    for _ in $(seq 50); do
        alert="$(xdotool search --onlyvisible --name '^Saved state not loaded$' 2> /dev/null | head -1 || true)"
        [ -n "$alert" ] && break
        sleep 0.1
    done
    [ -n "$alert" ] || fail "no message about the stored state"
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$alert")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 40)) click 1
    for _ in $(seq 50); do xdotool search --onlyvisible --name '^Saved state not loaded$' > /dev/null 2>&1 || return 0; sleep 0.1; done
    fail "the message about the stored state did not close"
}

corpus="$(dirname "${BASH_SOURCE[0]}")/../fuzz/corpus"
device_setup='<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="kept-output" audioInputDeviceName="kept-input" audioDeviceRate="48000" audioDeviceBufferSize="512"/>'
for damaged in "text:12.not-a-state-block" "text:-1.AAAA" "text:2147483647.AAAA" comment-opening-in-a-value-then-instruction-and-text entities-that-refer-to-each-other deep-nesting; do
    echo "a stored state that cannot be loaded ($damaged): a message, the defaults, the device set-up kept"
    case "$damaged" in
        text:*) "$settings_tool" write-raw "$settings" "${damaged#text:}" ;;
        *) "$settings_tool" write-block "$settings" "$corpus/$damaged" ;;
    esac
    "$settings_tool" set "$settings" audioSetup "$device_setup"
    start_app
    dismiss_state_message
    close_app
    [ "$("$settings_tool" print "$settings")" = "$defaults" ] || fail "damaged state: $("$settings_tool" print "$settings")"
    "$settings_tool" get "$settings" audioSetup | grep -q 'audioOutputDeviceName="kept-output"' \
        || fail "device set-up not kept: $("$settings_tool" get "$settings" audioSetup)"
done

echo "the state saved after that loads without a message"
start_app
xdotool search --onlyvisible --name '^Saved state not loaded$' > /dev/null 2>&1 && fail "a message about a valid state"
close_app

echo "app: all scenarios passed"
