#!/usr/bin/env bash
# The real application under a virtual display with a temporary HOME and no sound card: --help and
# --version answer without a window, also without a display; it opens its window without a word
# from libjack although no JACK server runs, keeps running, ends cleanly through its close button,
# and keeps the processor state in its settings file across runs. SCREENSHOT=path keeps a picture
# of the window.
set -euo pipefail
app="$1" settings_tool="$2"
source "$(dirname "${BASH_SOURCE[0]}")/app_session.sh"

defaults=$'PRE-GAIN=0\nPOST-GAIN=0\nhi-cut=20000\nlow-cut=20\nmix=100\nlink=1'

echo "--help and --version print and end, with or without a display"
for display in "$DISPLAY" ""; do
    help="$(env -u WAYLAND_DISPLAY DISPLAY="$display" "$app" --help)" || fail "--help: exit status $?"
    grep -q '^Usage: Delvox \[--help | --version\]$' <<< "$help" || fail "--help printed: $help"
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
