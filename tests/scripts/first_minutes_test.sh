#!/usr/bin/env bash
# The application's first minutes, started from the build tree as ./scripts/run.sh starts it, under
# a virtual display with a temporary HOME and no sound card, with what its windows show read back
# from its window report (DELVOX_WINDOW_REPORT): a first start says in the bar under the title that
# Delvox is silent and why, with a button to the audio settings (which list no MIDI inputs), and
# no mute bar under it; "Load a saved state..." opens in
# the factory presets; a damaged state file loaded through that menu is refused in a message that
# gives delvox-render's reason, and the values stay; a preset with link off loaded while link is on
# keeps its values, its output level among them, and the title names it until a value changes;
# started as delvox through PATH (an installed copy, a link to the build tree), "Load a saved
# state..." still lists the factory presets and --help names the program delvox; Tab and the
# arrow keys move a knob, and the saved state shows it; one bar shows at a time, the notice first,
# the mute bar once it is dismissed; at 125 % and 200 % the title bar, Options, the mute bar, the
# notice bar and the panel scale together; a saved position where the window fits is kept.
# SCREENSHOT=path keeps a picture of the window at 125 % with the focus ring on the drive dial.
set -euo pipefail
app="$1" settings_tool="$2" presets="$3" render="$4"
SCREEN_SIZE=1920x1200
source "$(dirname "${BASH_SOURCE[0]}")/app_session.sh"
use_window_report
# line PATTERN: the first report line that matches; its first four fields are x y width height.
line() { grep -E -- "$1" "$report" | head -1; }
field() { line "$1" | awk -v n="$2" '{ print $n }'; }
# click_on PATTERN: clicks the middle of the component (in the main window) the pattern finds.
click_on() {
    read -r bx by bw bh _ < <(line "$1")
    xdotool mousemove $((X + bx + bw / 2)) $((Y + by + bh / 2)) click 1
}
# window_of TITLE: "x y width height" of the window with that title, from the report.
window_of() { grep -E "^window \"$1\"" "$report" | head -1 | sed -E 's/^window "[^"]*" //' | awk '{ print $1, $2, $3, $4 }'; }
# opens_audio_settings PATTERN: a click on the component opens the application's audio settings
# (with the input's mute, without MIDI lists), which Escape closes.
opens_audio_settings() {
    click_on "$1"
    shows '^window "Audio Settings"' || fail "$1 opens no audio settings: $(grep '^window' "$report")"
    shows 'Mute audio input' || fail "the settings have no mute switch: $(cat "$report")"
    grep -qi 'midi' "$report" && fail "the settings show MIDI: $(grep -i midi "$report")"
    local sx sy sw sh
    read -r sx sy sw sh < <(window_of "Audio Settings")
    xdotool mousemove $((sx + sw / 2)) $((sy + 10)) click 1 key Escape
    for _ in $(seq 50); do grep -q '^window "Audio Settings"' "$report" || break; sleep 0.1; done
    if grep -q '^window "Audio Settings"' "$report"; then fail "the audio settings did not close"; fi
}
# choose_from_menu ITEM: clicks the item of the menu that shows.
choose_from_menu() {
    shows "item \"$1\"" || fail "no menu item '$1': $(cat "$report")"
    local mx my bx by bw bh
    read -r mx my _ < <(window_of menu)
    read -r bx by bw bh _ < <(line "item \"$1\"")
    # A menu takes no click in its first moments (JUCE's guard against a press that opened it).
    sleep 0.5
    xdotool mousemove $((mx + bx + bw / 2)) $((my + by + bh / 2))
    sleep 0.2
    xdotool click 1
}
set_zoom() {
    mkdir -p "$HOME/.config/Delvox"
    echo "<PROPERTIES><VALUE name=\"zoom\" val=\"$1\"/></PROPERTIES>" > "$HOME/.config/Delvox/Editor.settings"
}

echo "a first start without a sound card: the bar says Delvox is silent, and why"
start_app
shows 'notice "No audio device' || fail "no silent-start bar: $(cat "$report")"
shows 'button "Audio settings\.\.\."' || fail "the bar has no button to the audio settings"
echo "  $(grep -o 'notice ".*"' "$report")"
grep -q 'label "Input muted' "$report" && fail "two bars at the first start: $(cat "$report")"

echo "the bar's button opens the audio settings, which list no MIDI inputs"
opens_audio_settings 'button "Audio settings\.\.\."'

echo "Load a saved state... opens in the factory presets of the build tree"
click_on 'button "Options"'
choose_from_menu "Load a saved state..."
shows "folder \"$presets\"" || fail "the load dialog opens elsewhere: $(grep folder "$report" || cat "$report")"
count=0
for preset in "$presets"/*.state; do
    shows "files .*\"$(basename "$preset")\"" || fail "the load dialog does not list $(basename "$preset"): $(grep files "$report")"
    count=$((count + 1))
done
[ "$count" -eq 10 ] || fail "$count factory presets in $presets"
echo "  $count presets listed in $presets"

echo "a damaged state file loaded through the menu: the reason in a message, the values kept"
printf 'VC2!\x09\x00\x00\x00<not xml\x00' > "$work/damaged.state"
expected="$("$render" -s "$work/damaged.state" --save-state "$work/unused.state" 2>&1 | sed 's/^delvox-render: //')" || true
[ -n "$expected" ] || fail "delvox-render took the damaged file"
shows " N4juce10TextEditorE( |$)" || fail "no file name box: $(cat "$report")"
read -r dx dy _ < <(window_of "Load a saved state")
read -r bx by bw bh _ < <(grep -E " N4juce10TextEditorE( |$)" "$report" | tail -1) || fail "no file name box: $(cat "$report")"
xdotool mousemove $((dx + bx + bw / 2)) $((dy + by + bh / 2)) click 1 key ctrl+a
xdotool type --delay 5 "$work/damaged.state"
sleep 0.3
read -r bx by bw bh _ < <(line 'button "Open"')
xdotool mousemove $((dx + bx + bw / 2)) $((dy + by + bh / 2)) click 1
shows '^window "State not loaded"' || fail "no message: $(grep '^window' "$report")"
message="$(line '^window "State not loaded"')"
grep -qF "$expected" <<< "$message" || fail "the message does not give delvox-render's reason '$expected': $message"
echo "  $(sed 's/.* says //' <<< "$message")"
read -r mx my mw mh < <(window_of "State not loaded")
xdotool mousemove $((mx + mw / 2)) $((my + mh / 2)) key Return
for _ in $(seq 50); do grep -q '^window "State not loaded"' "$report" || break; sleep 0.1; done
close_app
[ "$("$settings_tool" print "$settings" | tr '\n' ' ')" = "PRE-GAIN=0 POST-GAIN=0 hi-cut=20000 low-cut=20 mix=100 link=1 " ] \
    || fail "the values changed: $("$settings_tool" print "$settings")"

echo "a factory preset with link off loaded through the menu while link is on: the values it holds"
# The load dialog opens at the last file chosen, which is the preset here: Open takes it.
"$settings_tool" set "$settings" lastStateFile "$presets/Gentle Colour.state"
start_app
click_on 'button "Options"'
choose_from_menu "Load a saved state..."
shows '^window "Load a saved state"' || fail "no load dialog: $(grep '^window' "$report")"
read -r dx dy _ < <(window_of "Load a saved state")
sleep 0.3
read -r bx by bw bh _ < <(line 'button "Open"')
xdotool mousemove $((dx + bx + bw / 2)) $((dy + by + bh / 2)) click 1
for _ in $(seq 50); do grep -q '^window "Load a saved state"' "$report" || break; sleep 0.1; done
grep -q '^window "State not loaded"' "$report" && fail "the preset was refused: $(line '^window "State not loaded"')"
# "Delvox - Gentle Colour" where the title bar has room for it, else the name alone.
shows '^window "(Delvox - )?Gentle Colour"' || fail "the title does not name the preset: $(grep '^window' "$report")"
echo "  the title: $(line '^window "(Delvox - )?Gentle' | sed 's/^window \("[^"]*"\).*/\1/')"
# Tab to the drive dial, a step up and back: the title no longer names the preset, and the values
# are still its. The keys go to the window under the pointer.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 20))
for _ in $(seq 10); do
    grep -q 'control "Delvo [^"]*" focused' "$report" && break
    xdotool key Tab
    sleep 0.3
done
xdotool key Up
shows 'control "Delvo 1\.6"' || fail "the drive dial did not turn: $(grep control "$report")"
xdotool key Down
shows '^window "Delvox" ' || fail "the title still names the preset after a change: $(grep '^window' "$report")"
close_app
[ "$("$settings_tool" print "$settings" | tr '\n' ' ')" = "PRE-GAIN=1.5 POST-GAIN=-4.6 hi-cut=20000 low-cut=20 mix=100 link=0 " ] \
    || fail "Gentle Colour loaded as: $("$settings_tool" print "$settings")"
echo "  Gentle Colour: $("$settings_tool" print "$settings" | tr '\n' ' ')"

echo "started as delvox through PATH (an installed copy, a link to the build tree): the load dialog lists the factory presets"
installed="$work/prefix"
mkdir -p "$installed/bin" "$installed/share/delvox" "$work/linked"
cp "$app" "$installed/bin/delvox"
cp -r "$presets" "$installed/share/delvox/presets"
ln -s "$app" "$work/linked/delvox"
help="$(PATH="$installed/bin:$PATH" "$as_user" delvox --help | head -1)"
[ "$help" = "Usage: delvox [--help | --version]" ] || fail "delvox --help: $help"
echo "  $help"
built_app="$app" path_before="$PATH" app=delvox
for entry in "$installed/bin|$installed/share/delvox/presets" "$work/linked|$presets"; do
    IFS='|' read -r folder expected <<< "$entry"
    rm -f "$settings"
    export PATH="$folder:$path_before"
    start_app
    export PATH="$path_before"
    click_on 'button "Options"'
    choose_from_menu "Load a saved state..."
    shows "folder \"$expected\"" || fail "started from $folder, the load dialog opens elsewhere: $(grep folder "$report" || cat "$report")"
    shows 'files .*"Warm Tape\.state"' || fail "started from $folder, the load dialog lists: $(grep files "$report")"
    echo "  from $folder: $(grep -o '"[^"]*\.state"' <<< "$(line files)" | wc -l) presets in $expected"
    read -r dx dy _ < <(window_of "Load a saved state")
    read -r bx by bw bh _ < <(line 'button "Cancel"')
    xdotool mousemove $((dx + bx + bw / 2)) $((dy + by + bh / 2)) click 1
    for _ in $(seq 50); do grep -q '^window "Load a saved state"' "$report" || break; sleep 0.1; done
    close_app
done
app="$built_app"

echo "Tab to the drive dial, two arrows and Page Up: the saved state shows the turn"
"$settings_tool" write "$settings" PRE-GAIN=3 link=0
set_zoom 1.25
# Started where the only program that opens a web browser finds none (as xdg-open does on a
# system without a browser), for the logo below.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "no browser found" >&2\nexit 3\n' > "$work/bin/xdg-open"
real_app="$app" app="$work/without-browser"
printf '#!/bin/sh\nPATH="%s" exec "%s" "$@"\n' "$work/bin" "$real_app" > "$app"
chmod +x "$app" "$work/bin/xdg-open"
start_app
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 20))
xdotool key Tab Tab Tab Up Up Page_Up
shows 'control "Delvo 4\.2"' || fail "the dial does not read 4.2: $(grep control "$report")"
if [ -n "${SCREENSHOT:-}" ]; then import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SCREENSHOT"; fi

echo "the logo clicked without a web browser: a word in the window, no child left behind"
xdotool click 1
shows 'browser missing' || fail "nothing in the window says there is no browser"
sleep 1
[ -z "$(ps -o stat= --ppid "$app_pid" | grep Z || true)" ] || fail "a defunct child: $(ps -o pid,stat,cmd --ppid "$app_pid")"
grep -q "not found\|no browser" "$work/app.log" && fail "the click printed: $(cat "$work/app.log")"
close_app
app="$real_app"
[ "$("$settings_tool" print "$settings" | sed -n 's/^PRE-GAIN=//p')" = 4.2 ] || fail "saved: $("$settings_tool" print "$settings")"

echo "the whole window scales: title bar, Options, mute bar, notice bar and panel"
start_display 2560x1600
measure() { # the sizes at the zoom the app opened with: the notice, then the mute bar in its place
    local window title options mute notice panel
    title="$(line '^window "Delvox"' | sed 's/.* titlebar //; s/ .*//')"
    options="$(field 'button "Options"' 4)"
    notice="$(field 'notice "' 4)"
    grep -q 'label "Input muted' "$report" && fail "the mute bar shows with the notice: $(cat "$report")"
    click_on 'button "Dismiss"'
    shows 'label "Input muted' || fail "no mute bar once the notice went: $(cat "$report")"
    sleep 0.5
    mute="$(field 'label "Input muted' 4)"
    panel="$(grep -E 'OrvanelDemoAudioProcessorEditor' "$report" | head -1 | awk '{ print $3 " " $4 }')"
    echo "$title $options $mute $notice $panel"
}
sizes=()
for zoom in 1 1.25 2; do
    set_zoom "$zoom"
    start_app
    sizes+=("$(measure)")
    echo "  $zoom: title bar, Options, mute bar, notice bar heights and panel: ${sizes[-1]} (window ${WIDTH}x$HEIGHT)"
    if [ "$zoom" = 2 ]; then
        echo "  the mute bar's button opens the application's own audio settings"
        opens_audio_settings 'button "Settings\.\.\."'
        echo "  Reset to default state: a new panel in the same place, the mute bar above it"
        before="$(grep -E 'OrvanelDemoAudioProcessorEditor' "$report" | head -1 | awk '{ print $1, $2, $3, $4 }')"
        click_on 'button "Options"'
        choose_from_menu "Reset to default state"
        sleep 1
        [ "$(grep -cE 'OrvanelDemoAudioProcessorEditor' "$report")" = 1 ] || fail "not one panel after the reset: $(cat "$report")"
        after="$(grep -E 'OrvanelDemoAudioProcessorEditor' "$report" | head -1 | awk '{ print $1, $2, $3, $4 }')"
        [ "$after" = "$before" ] || fail "the panel moved from $before to $after at the reset"
        shows 'label "Input muted' || fail "no mute bar after the reset: $(cat "$report")"
    fi
    close_app
done
read -r t1 o1 m1 n1 _ _ <<< "${sizes[0]}"
for i in 1 2; do
    zoom=$([ "$i" = 1 ] && echo 1.25 || echo 2)
    read -r t o m n pw ph <<< "${sizes[$i]}"
    for pair in "title bar:$t1:$t" "Options:$o1:$o" "mute bar:$m1:$m" "notice bar:$n1:$n"; do
        IFS=: read -r what base now <<< "$pair"
        awk -v b="$base" -v n="$now" -v z="$zoom" 'BEGIN { exit !(n >= b * z - 2 && n <= b * z + 2) }' \
            || fail "$what is $now pixels high at $zoom, $base at 1"
    done
    # Within the pixel that a panel at a fractional place reaches into.
    awk -v w="$pw" -v h="$ph" -v z="$zoom" 'BEGIN { exit !(w >= int (286 * z) && w <= 286 * z + 1 && h >= int (516 * z) && h <= 516 * z + 1) }' \
        || fail "panel $pw x $ph at $zoom"
done

echo "a 1366 x 768 screen with 200 % saved: the window opens where it was left, at a zoom that fits"
start_display 1366x768
set_zoom 2
"$settings_tool" set "$settings" windowX 539
"$settings_tool" set "$settings" windowY 97
start_app
[ "$X,$Y" = "539,97" ] || fail "the window opened at $X,$Y, $WIDTH x $HEIGHT"
[ $((Y + HEIGHT)) -le 768 ] || fail "the window reaches past the screen: $Y + $HEIGHT"
echo "  at $X,$Y, $WIDTH x $HEIGHT"
close_app
[ "$("$settings_tool" get "$settings" windowX),$("$settings_tool" get "$settings" windowY)" = "539,97" ] \
    || fail "the place stored at the close: $("$settings_tool" get "$settings" windowX),$("$settings_tool" get "$settings" windowY)"

echo "first minutes: all scenarios passed"
