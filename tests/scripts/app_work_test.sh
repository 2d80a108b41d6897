#!/usr/bin/env bash
# The user's work in the real application, under a virtual display with a temporary HOME, read
# back from its window report: a value turned in the window survives SIGTERM, SIGINT and SIGHUP as
# it survives the close button; a settings file it cannot read whole (truncated, empty, nested
# 50,000 deep, a compressed form that expands to gigabytes, 300,000 values) is moved aside (never
# over an earlier one), the bar under the title says so, the values that can be read are used, and
# the window opens within seconds in bounded memory (peak RSS from GNU time, printed); a read-only
# settings file is told and left as it was, mode included.
set -euo pipefail
app="$1" settings_tool="$2"
source "$(dirname "${BASH_SOURCE[0]}")/app_session.sh"
use_window_report

value_of() { "$settings_tool" print "$settings" | sed -n "s/^$1=//p"; }
# Tab to the drive dial and two steps up: 0.2 more than it was.
turn_drive_up() {
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 20))
    xdotool key Tab Tab Tab Up Up
}

for signal in TERM INT HUP; do
    echo "a value turned in the window, then SIG$signal: the value is kept"
    "$settings_tool" write "$settings" PRE-GAIN=3 link=0
    start_app
    turn_drive_up
    shows 'control "Delvo 3\.2"' || fail "the dial does not read 3.2: $(grep control "$report")"
    kill -"$signal" "$app_pid"
    status=0
    for _ in $(seq 100); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2> /dev/null && fail "still running 10 s after SIG$signal"
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "exit status $status after SIG$signal"
    [ "$(value_of PRE-GAIN)" = 3.2 ] || fail "after SIG$signal the settings hold: $("$settings_tool" print "$settings")"
    "$settings_tool" get "$settings" windowX > /dev/null || fail "no window position saved after SIG$signal"
done

# Started through GNU time, for the peak memory of each start below.
real_app="$app" app="$work/timed"
printf '#!/bin/sh\nexec /usr/bin/time -f %%M -o "%s" "%s" "$@"\n' "$work/peak-kb" "$real_app" > "$app"
chmod +x "$app"

device_setup='<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="kept-output" audioInputDeviceName="kept-input" audioDeviceRate="48000" audioDeviceBufferSize="512"/>'
# A settings file whose state holds PRE-GAIN=2.5 first and the device set-up last; state_line
# gives both as the start of a file made by hand.
good_settings() {
    rm -f "$settings"
    "$settings_tool" write "$settings" PRE-GAIN=2.5 link=0
    "$settings_tool" set "$settings" audioSetup "$device_setup"
}
state_line() { echo "<VALUE name=\"filterState\" val=\"$("$settings_tool" raw "$settings")\"/><VALUE name=\"audioSetup\">$device_setup</VALUE>"; }

make_truncated() { good_settings && head -c -20 "$settings" > "$work/cut" && mv "$work/cut" "$settings"; }
make_empty() { : > "$settings"; }
make_deep() {
    good_settings
    local state
    state="$(state_line)"
    {
        echo "<PROPERTIES>$state<VALUE name=\"deep\">"
        printf '<a>%.0s' $(seq 50000)
        printf '</a>%.0s' $(seq 50000)
        echo "</VALUE></PROPERTIES>"
    } > "$settings"
}
make_bomb() { good_settings && "$settings_tool" compress "$settings" "$1"; }
make_many() {
    good_settings
    local state
    state="$(state_line)"
    { echo "<PROPERTIES>$state"; awk 'BEGIN { for (i = 0; i < 300000; i++) printf "<VALUE name=\"v%d\" val=\"1\"/>\n", i }'; echo "</PROPERTIES>"; } > "$settings"
}

# case: how the file is made | what the bar says (grep -E) | the state it keeps (PRE-GAIN, or 0 for defaults) | the kept copy's name
cases=(
    "make_truncated|ends before its root element is closed|2.5|Delvox.settings.damaged"
    "make_truncated|ends before its root element is closed|2.5|Delvox.settings.damaged-2"
    "make_empty|it is empty|0|Delvox.settings.damaged-3"
    "make_deep|nests elements more than 16 levels deep|2.5|Delvox.settings.damaged-4"
    "make_bomb 1000|expands to more than a settings file can hold|2.5|Delvox.settings.damaged-5"
    "make_bomb 3000|larger than a settings file can be|2.5|Delvox.settings.damaged-6"
    "make_many|larger than a settings file can be|2.5|Delvox.settings.damaged-7"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r make told kept aside <<< "$entry"
    echo "a settings file made by $make: kept as $aside, told, the values that can be read used"
    [ ! -e "$HOME/.config/$aside" ] || fail "$aside is there before the start"
    $make
    cp "$settings" "$work/damaged-copy"
    echo "  $(stat -c %s "$settings") bytes"
    start=$(date +%s.%N)
    start_app
    shows "notice \".*could not read all of its settings file \\(.*$told" || fail "the bar says: $(grep notice "$report" || true)"
    elapsed="$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s - 2 }')"
    grep -qF "kept as $aside in ~/.config," "$report" || fail "the bar names no $aside: $(grep notice "$report")"
    cmp -s "$work/damaged-copy" "$HOME/.config/$aside" || fail "$aside is not the file as it was"
    close_app
    peak="$(tail -1 "$work/peak-kb")"
    echo "  window after ${elapsed} s, peak RSS $((peak / 1024)) MiB; the bar: $(grep -o 'notice "[^(]*([^)]*)' "$report" | head -1)"
    [ "$peak" -lt $((100 * 1024)) ] || fail "peak RSS $((peak / 1024)) MiB"
    [ "$(value_of PRE-GAIN)" = "$kept" ] || fail "the state after the start: $("$settings_tool" print "$settings")"
    if [ "$kept" != 0 ]; then
        "$settings_tool" get "$settings" audioSetup | grep -q 'audioOutputDeviceName="kept-output"' \
            || fail "the device set-up was not kept: $("$settings_tool" get "$settings" audioSetup || true)"
    fi
    rm -f "$work/report"
done
for n in "" -2 -3 -4 -5 -6 -7; do [ -f "$HOME/.config/Delvox.settings.damaged$n" ] || fail "Delvox.settings.damaged$n is gone"; done

echo "a read-only settings file: told, left as it was, its mode too"
app="$real_app"
good_settings
chmod 444 "$settings"
cp -p "$settings" "$work/read-only-copy"
start_app
shows 'notice ".*is read-only: Delvox leaves it as it is, and changes made now will not be kept' \
    || fail "the bar says: $(grep notice "$report" || true)"
shows 'control "Delvo 2\.5"' || fail "the state was not loaded: $(grep control "$report")"
turn_drive_up
shows 'control "Delvo 2\.7"' || fail "the dial does not read 2.7: $(grep control "$report")"
close_app
cmp -s "$settings" "$work/read-only-copy" || fail "the read-only file changed"
[ "$(stat -c %a "$settings")" = 444 ] || fail "its mode is now $(stat -c %a "$settings")"
[ -z "$(find "$HOME/.config" -maxdepth 1 -name 'Delvox.settings?*' -newer "$work/read-only-copy" -print)" ] \
    || fail "files beside it: $(ls -a "$HOME/.config")"

echo "app work: all scenarios passed"
