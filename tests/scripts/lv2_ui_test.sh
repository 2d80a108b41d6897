#!/usr/bin/env bash
# The LV2 plug-in's editor as an X11 UI in a host that gives it no access to the plug-in
# (tests/tools/Lv2UiHost.cpp, on suil), under its own Xvfb: the UI asks for the editor's size; a
# drag on the drive knob reaches the host as a write to the PRE_GAIN port (and, with link on, the
# law's output gain to POST_GAIN); a PRE_GAIN value from the host moves the knob without a write
# back: a second drag starts from the host's value. 200 % from the editor's zoom menu asks the host
# for twice the size. The UI closes and the host ends with status 0.
set -euo pipefail
uihost="$1" bundle_parent="$(cd "$2" && pwd)" uri="$3"
source "$(dirname "$0")/lv2_session.sh"
start_xvfb 1920x1200
export HOME="$work/home" LV2_PATH="$bundle_parent"
mkdir -p "$HOME"

mkfifo "$work/commands"
"$uihost" "$uri" < "$work/commands" > "$work/host.log" 2>&1 &
host_pid=$!
started "$host_pid"
exec 4> "$work/commands"

wait_for '^size 286 516$' "$work/host.log" "$host_pid" || fail "the UI did not ask for 286 x 516"
xwininfo -root -tree | grep -Eq ' 286x516\+' || fail "no window of 286 x 516"
echo "lv2 UI: asks for and shows 286 x 516"

# The drive knob's centre in the editor at 100 %.
knob_x=143 knob_y=233
drag() { # PIXELS upwards
    xdotool mousemove "$knob_x" "$knob_y" mousedown 1
    for step in $(seq 1 10); do xdotool mousemove "$knob_x" $((knob_y - $1 * step / 10)); sleep 0.05; done
    xdotool mouseup 1
    sleep 0.5
}
last_write() { grep -E "^write $1 " "$work/host.log" | tail -n 1 | cut -d' ' -f3; }

drag 60
wait_for '^write 0 ' "$work/host.log" "$host_pid" || fail "a drag on the drive knob wrote nothing to PRE_GAIN"
drive="$(last_write 0)" output="$(last_write 1)"
awk -v d="$drive" 'BEGIN { exit !(d > 0.5 && d <= 11) }' || fail "drag up: PRE_GAIN $drive"
[ -n "$output" ] && awk -v o="$output" 'BEGIN { exit !(o < 0) }' || fail "link on: no output gain on the law written (POST_GAIN '$output')"
echo "lv2 UI: a drag wrote PRE_GAIN $drive and the law's POST_GAIN $output"

writes="$(grep -c '^write' "$work/host.log")"
echo "port 0 8" >&4
sleep 1
[ "$(grep -c '^write' "$work/host.log")" -eq "$writes" ] || fail "a value from the host was written back: $(tail -n 3 "$work/host.log")"
drag 10
second="$(last_write 0)"
awk -v d="$second" 'BEGIN { exit !(d > 8 && d <= 11) }' || fail "after the host set PRE_GAIN 8, a drag up wrote $second"
echo "lv2 UI: PRE_GAIN 8 from the host moved the knob (nothing written back); a drag from there wrote $second"

# The zoom menu on the panel's background opens below the pointer: a title, 100 %, 150 %, 200 %,
# the last in the menu's bottom quarter. (No window manager gives it the keyboard here.)
xdotool mousemove 143 100 click 3
menu=""
for _ in $(seq 50); do
    menu="$(xwininfo -root -tree | grep -E '"menu": \(\) +[0-9]+x[0-9]+\+' | head -n 1 || true)"
    [ -n "$menu" ] && break
    sleep 0.1
done
[ -n "$menu" ] || fail "no zoom menu after a right-click on the panel"
read -r menu_w menu_h menu_x menu_y < <(echo "$menu" | grep -Eo '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+' | head -n 1 | tr 'x+' '  ')
xdotool mousemove $((menu_x + menu_w / 3)) $((menu_y + menu_h * 7 / 8)) sleep 0.3 click 1
wait_for '^size 572 1032$' "$work/host.log" "$host_pid" || fail "200 % did not ask the host for 572 x 1032"
xwininfo -root -tree | grep -Eq ' 572x1032\+' || fail "no window of 572 x 1032"
echo "lv2 UI: 200 % from the zoom menu resized the host's window to 572 x 1032"

echo "quit" >&4
exec 4>&-
status=0
for _ in $(seq 100); do kill -0 "$host_pid" 2> /dev/null || break; sleep 0.1; done
wait "$host_pid" || status=$?
[ "$status" -eq 0 ] && grep -q '^closed$' "$work/host.log" || fail "the UI host ended with status $status"
grep -q '^x-error' "$work/host.log" && fail "X errors"
echo "lv2 UI: closed, host status 0, no X error"
