#!/usr/bin/env bash
# The editor's zoom in the real application: a right-click on the background opens the zoom menu,
# 200 % doubles the window, the choice survives a restart (it lives in ~/.config/Delvox/
# Editor.settings, not in the processor state, which stays byte for byte the same), and a drag at
# 200 % turns the drive dial as the half-as-long drag does at 100 %. SCREENSHOT=path keeps a
# picture of the window at 200 % with the drive's read-out showing.
set -euo pipefail
app="$1" settings_tool="$2"
source "$(dirname "${BASH_SOURCE[0]}")/app_session.sh"

# editor_point X Y: the screen position of an editor point at zoom $zoom (the editor fills the
# window above its 1-pixel bottom border).
editor_point() {
    echo $((X + 1 + $1 * zoom / 100)) $((Y + HEIGHT - 1 - 516 * zoom / 100 + $2 * zoom / 100))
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

echo "the background's menu: 200 %"
start_app
read -r x y < <(editor_point 143 100)
xdotool mousemove "$x" "$y" click 3
sleep 0.5
xdotool key Down Down Down Return
sleep 1
window_geometry
[ "$WIDTH" -eq 574 ] || fail "window width $WIDTH after choosing 200 %"
grep -q 'name="zoom" val="2' "$HOME/.config/Delvox/Editor.settings" || fail "the zoom was not kept: $(cat "$HOME/.config/Delvox/Editor.settings")"
close_app
[ "$("$settings_tool" raw "$settings")" = "$state_at_100" ] || fail "the state saved at 200 % differs from the one at 100 %"

echo "after a restart: still 200 %, and the doubled drag turns the dial as far"
zoom=200
start_app
[ "$WIDTH" -eq 574 ] || fail "window width $WIDTH after a restart"
drag_drive 60
if [ -n "${SCREENSHOT:-}" ]; then
    read -r x y < <(editor_point 150 225)
    xdotool mousemove "$x" "$y"
    sleep 1
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SCREENSHOT"
fi
close_app
drive_at_200="$("$settings_tool" print "$settings" | sed -n 's/^PRE-GAIN=//p')"
[ "$drive_at_200" = "$drive_at_100" ] || fail "drive $drive_at_200 after the drag at 200 %, $drive_at_100 at 100 %"
[ "$drive_at_100" != 1 ] || fail "the drag did not turn the dial"
echo "drive after the drag: $drive_at_100 at 100 %, $drive_at_200 at 200 %"

echo "zoom: all scenarios passed"
