#!/usr/bin/env bash
# The editor's zoom in the real application: a right-click on the logo strip (which a left-click
# makes open the web page) opens the zoom menu and no browser, 200 % doubles the whole window
# (title bar and bars too) on a 2560 x 1600 screen and the whole window is painted at once; the
# window and panel zoomed live with the notice bar of a start without a sound card showing are
# those of a restart at 200 %, the choice survives the restart (it lives in
# ~/.config/Delvox/Editor.settings, not in the processor state, which stays byte for byte the
# same), and a drag at 200 % turns the drive dial as the half-as-long drag does at 100 %; with the
# mute bar instead of the notice, a live zoom back to 100 % halves the window exactly. On a 1280 x 1024 screen, where the 200 % window does not fit,
# the saved 200 % starts at 150 % with a window position of y = -33 moved onto the screen, and the
# menu does not offer 200 %. SCREENSHOT=path keeps a picture of the window at 200 % with the
# drive's read-out showing, MENU_SCREENSHOT=path one of the menu on the small screen.
set -euo pipefail
app="$1" settings_tool="$2"
SCREEN_SIZE=2560x1600
source "$(dirname "${BASH_SOURCE[0]}")/app_session.sh"
report="$work/report"
export DELVOX_WINDOW_REPORT="$report"
# A browser opener that only leaves a mark, where a click on the logo would find it.
mkdir -p "$work/bin"
printf '#!/bin/sh\ntouch "%s"\n' "$work/browser-opened" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# sizes: the window's and the panel's size in the report, once it has settled.
sizes() {
    sleep 1
    local window panel
    window="$(grep -E '^window "Delvox"' "$report" | head -1 | awk '{ print $5 "x" $6 }')"
    panel="$(grep -E 'OrvanelDemoAudioProcessorEditor' "$report" | head -1 | awk '{ print $3 "x" $4 }')"
    echo "window $window, panel $panel"
}
# shows PATTERN: waits up to 5 s for a report line that matches (grep -E).
shows() {
    for _ in $(seq 50); do grep -qE -- "$1" "$report" 2> /dev/null && return 0; sleep 0.1; done
    return 1
}

# editor_point X Y: the screen position of an editor point at zoom $zoom (the editor fills the
# window above its 1-pixel bottom border, which scales with it).
editor_point() {
    echo $((X + (1 + $1) * zoom / 100)) $((Y + HEIGHT - (1 + 516 - $2) * zoom / 100))
}

# Drags the drive dial up by PIXELS editor pixels (scaled to the zoom) in ten steps.
drag_drive() {
    read -r x y < <(editor_point 143 233)
    local distance=$(($1 * zoom / 100))
    xdotool mousemove "$x" "$y" mousedown 1
    for step in $(seq 1 10); do xdotool mousemove "$x" $((y - distance * step / 10)); sleep 0.05; done
    xdotool mouseup 1
    sleep 0.3
}

state=(PRE-GAIN=1 POST-GAIN=-6.5 hi-cut=12000 low-cut=850 mix=64 link=0)

echo "100 %: the drive dial turned by a 60-pixel drag"
"$settings_tool" write "$settings" "${state[@]}"
zoom=100
start_app
[ "$WIDTH" -eq 288 ] || fail "window width $WIDTH at 100 %"
drag_drive 60
close_app
drive_at_100="$("$settings_tool" print "$settings" | sed -n 's/^PRE-GAIN=//p')"
"$settings_tool" write "$settings" "${state[@]}"
state_at_100="$("$settings_tool" raw "$settings")"

echo "the logo strip's menu: 200 %, the window painted whole at once"
# At the top of the screen, so the grown window need not move (a move repaints it anyway).
"$settings_tool" set "$settings" windowX 100
"$settings_tool" set "$settings" windowY 0
start_app
shows 'notice "No audio device' || fail "no notice bar at a start without a sound card: $(cat "$report")"
read -r x y < <(editor_point 143 495)
xdotool mousemove "$x" "$y" click 3
shows 'item "200 %"' || fail "no zoom menu from a right-click on the logo strip: $(grep -E '^window' "$report")"
sleep 0.5
[ ! -e "$work/browser-opened" ] && ! grep -q "browser missing" "$report" \
    || fail "the right-click on the logo strip went to the web page"
xdotool key Down Down Down Down Return
# Out of the way of the knobs, whose read-outs show when the pointer rests on them.
xdotool mousemove 2540 1590
# What the screen shows right after the change, and once everything has settled: the same
# pictures, so the grown window was painted whole at once.
sleep 0.3
window_geometry
[ "$WIDTH" -eq 576 ] || fail "window width $WIDTH after choosing 200 %"
[ "$Y" -ge 0 ] && [ $((Y + HEIGHT)) -le 1600 ] || fail "the grown window reaches past the screen: y $Y, height $HEIGHT"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/zoomed-at-once.png"
sleep 1.5
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/zoomed-settled.png"
differing="$(compare -metric AE "$work/zoomed-at-once.png" "$work/zoomed-settled.png" null: 2>&1 || true)"
[ "$differing" = 0 ] || fail "$differing pixels changed after the zoom had been applied"
# The part the 100 % window did not cover is the panel's artwork, not an empty area.
spread="$(convert "$work/zoomed-at-once.png" -crop 260x400+300+620 -colorspace Gray -format '%[fx:standard_deviation]' info:)"
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the grown part of the window is blank (deviation $spread)"
grep -q 'name="zoom" val="2' "$HOME/.config/Delvox/Editor.settings" || fail "the zoom was not kept: $(cat "$HOME/.config/Delvox/Editor.settings")"
grep -q 'notice "No audio device' "$report" || fail "the notice bar went at the zoom"
live="$(sizes)"
echo "  zoomed live with the notice bar: $live"
close_app
[ "$("$settings_tool" raw "$settings")" = "$state_at_100" ] || fail "the state saved at 200 % differs from the one at 100 %"

echo "after a restart: still 200 %, and the doubled drag turns the dial as far"
zoom=200
start_app
[ "$WIDTH" -eq 576 ] || fail "window width $WIDTH after a restart"
shows 'notice "No audio device' || fail "no notice bar after the restart"
restarted="$(sizes)"
[ "$restarted" = "$live" ] || fail "a restart at 200 % gives $restarted, the live zoom gave $live"
drag_drive 60
# The notice dismissed, the mute bar shows in its place.
read -r bx by bw bh _ < <(grep -E 'button "Dismiss"' "$report" | head -1)
xdotool mousemove $((X + bx + bw / 2)) $((Y + by + bh / 2)) click 1
shows 'label "Input muted' || fail "no mute bar after the notice went: $(cat "$report")"
sleep 0.5
window_geometry
muted_at_200="$(sizes)"
if [ -n "${SCREENSHOT:-}" ]; then
    read -r x y < <(editor_point 150 225)
    xdotool mousemove "$x" "$y"
    sleep 1
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SCREENSHOT"
fi
echo "  with the mute bar at 200 %: $muted_at_200"
read -r x y < <(editor_point 143 100)
xdotool mousemove "$x" "$y" click 3
shows 'item "100 %"' || fail "no zoom menu from a right-click on the panel"
sleep 0.5
xdotool key Down Return
muted_at_100="$(sizes)"
echo "  zoomed live to 100 %: $muted_at_100"
read -r w h <<< "$(sed -E 's/window ([0-9]+)x([0-9]+),.*/\1 \2/' <<< "$muted_at_200")"
[ "$muted_at_100" = "window $((w / 2))x$((h / 2)), panel 286x516" ] || fail "100 % live after 200 %: $muted_at_100"
window_geometry
close_app
drive_at_200="$("$settings_tool" print "$settings" | sed -n 's/^PRE-GAIN=//p')"
[ "$drive_at_200" = "$drive_at_100" ] || fail "drive $drive_at_200 after the drag at 200 %, $drive_at_100 at 100 %"
[ "$drive_at_100" != 1 ] || fail "the drag did not turn the dial"
echo "drive after the drag: $drive_at_100 at 100 %, $drive_at_200 at 200 %"

echo "a 1280 x 1024 screen: the saved 200 % is lowered to 150 %, and y = -33 moved onto the screen"
echo '<PROPERTIES><VALUE name="zoom" val="2"/></PROPERTIES>' > "$HOME/.config/Delvox/Editor.settings"
start_display 1280x1024
"$settings_tool" set "$settings" windowX 100
"$settings_tool" set "$settings" windowY -33
zoom=150
start_app
[ "$WIDTH" -eq 432 ] || fail "window width $WIDTH with 200 % saved on a 1024-line screen"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] \
    || fail "window at $X,$Y, $WIDTH x $HEIGHT, not inside the 1280 x 1024 screen"
echo "window at $X,$Y, $WIDTH x $HEIGHT"

echo "the menu there does not offer 200 %"
read -r x y < <(editor_point 143 100)
xdotool mousemove "$x" "$y" click 3
sleep 0.5
[ -z "${MENU_SCREENSHOT:-}" ] || import -window root -crop "700x400+$x+$((y - 50))" +repage "$MENU_SCREENSHOT"
xdotool key Down Down Down Down Return
sleep 1
window_geometry
[ "$WIDTH" -ne 576 ] || fail "200 % chosen on a 1024-line screen"
grep -q 'name="zoom" val="2' "$HOME/.config/Delvox/Editor.settings" \
    && fail "the menu's fourth step reached 200 %: $(cat "$HOME/.config/Delvox/Editor.settings")"
close_app

echo "zoom: all scenarios passed"
