#!/usr/bin/env bash
# The real application under a virtual display with a temporary HOME and no sound card: it opens
# its window, keeps running, ends cleanly through its close button, and keeps the processor state
# in its settings file across runs; its state file choosers start in PRESETS (the installed
# factory presets, when given) until the user has chosen a file, and nowhere in particular without.
# SCREENSHOT=path keeps a picture of the window.
set -euo pipefail
app="$1" settings_tool="$2" presets="${3:-}"
source "$(dirname "${BASH_SOURCE[0]}")/app_session.sh"

defaults=$'PRE-GAIN=0\nPOST-GAIN=0\nhi-cut=20000\nlow-cut=20\nmix=100\nlink=1'

echo "first start"
start_app
[ "$WIDTH" -eq 288 ] || echo "note: window width $WIDTH"
close_app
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
