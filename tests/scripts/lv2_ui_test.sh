#!/usr/bin/env bash
# The LV2 plug-in's editor as an X11 UI in a host that gives it no access to the plug-in
# (tests/tools/Lv2UiHost.cpp, on suil), under its own Xvfb with no window manager, run as an
# unprivileged user when the suite runs as root (tests/support/as-user.sh): the UI asks for the
# editor's size; a drag on the drive knob reaches the host as a write to the PRE_GAIN port (and,
# with link on, the law's output gain to POST_GAIN); a PRE_GAIN value from the host moves the knob
# without a write back: a second drag starts from the host's value. NaN and infinities in every
# control port change nothing on the screen, and the host's loop goes on; a later finite value
# still moves the knob. A host's resize to 100000 x 100000 is clamped to the editor at 200 %.
# 200 % from the editor's zoom menu asks the host for twice the size. The UI closes, the host
# ends with status 0, and no X request failed. Then the host runs the plug-in too (--run): with
# the link on, the output knob dragged by hand changes the level by what the knob shows, also
# shown by the editor opened again, until the drive moves. Cleaned up under the host, the UI takes
# the host's later calls on a null handle as calls on a closed UI.
set -euo pipefail
uihost="$1" bundle_parent="$(cd "$2" && pwd)" uri="$3"
source "$(dirname "$0")/lv2_session.sh"
start_xvfb 1920x1200
export HOME="$work/home" LV2_PATH="$bundle_parent"
mkdir -p "$HOME"
"$as_user" --own "$HOME"

mkfifo "$work/commands"
"$as_user" "$uihost" "$uri" < "$work/commands" > "$work/host.log" 2>&1 &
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

# Values that are not finite, in every control port: the picture stays as it was, nothing is
# written back, and the host's loop (which calls the UI's idle) answers at once.
ping() { # [FD LOG]: the host on FD (4) answers in LOG (host.log)
    local fd="${1:-4}" log="${2:-$work/host.log}" count
    count="$(grep -c '^pong$' "$log" || true)"
    echo "ping" >&"$fd"
    for _ in $(seq 50); do
        [ "$(grep -c '^pong$' "$log" || true)" -gt "$count" ] && return 0
        sleep 0.1
    done
    return 1
}
shot() { import -window root -crop 286x516+0+0 "$1"; }
# The output knob's body and pointer, without the ring drawn around it while it has the keyboard.
output_knob() { import -window root -crop 40x40+223+380 "$1"; }
sleep 0.5
shot "$work/before.png"
writes="$(grep -c '^write' "$work/host.log")"
for value in nan inf -inf; do
    for port in 0 1 2 3 4 5 6; do echo "port $port $value" >&4; done
    ping || fail "the host's loop stopped after $value in every port"
done
sleep 0.5
shot "$work/after.png"
changed="$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)"
[ "$changed" = 0 ] || fail "NaN and infinities in the ports changed $changed pixels of the editor"
[ "$(grep -c '^write' "$work/host.log")" -eq "$writes" ] || fail "NaN or infinities were written back: $(tail -n 3 "$work/host.log")"
echo "port 0 2" >&4
sleep 0.5
shot "$work/moved.png"
changed="$(compare -metric AE "$work/before.png" "$work/moved.png" null: 2>&1 || true)"
[ "$changed" != 0 ] || fail "after NaN and infinities, PRE_GAIN 2 from the host no longer moves the knob"
echo "lv2 UI: NaN, inf and -inf in every port left the editor as it was and the host's loop running; PRE_GAIN 2 then moved the knob"

# A host's resize far beyond what the editor draws.
echo "resize 100000 100000" >&4
ping || fail "the host's loop stopped after a resize to 100000 x 100000"
editor_window="$(xwininfo -root -tree | grep -E ' [0-9]+x[0-9]+\+0\+0 ' | grep -v 'delvox_lv2uihost' | grep -Eo '[0-9]+x[0-9]+' | sort -n | tail -n 1)"
[ "$editor_window" = "572x1032" ] || fail "a resize to 100000 x 100000 gave the editor's window $editor_window, not 572 x 1032"
echo "resize 286 516" >&4
ping || fail "the host's loop stopped after a resize back"
echo "lv2 UI: a host's resize to 100000 x 100000 clamped to 572 x 1032 (the editor at 200 %)"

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
grep -q '^x-error' "$work/host.log" && fail "X errors (on a server without a window manager)"
echo "lv2 UI: closed, host status 0, no X error on a server without a window manager"

# The host runs the plug-in as well. With the link on, a drag on the drive knob writes the law's
# output; a drag on the output knob writes the value the knob shows, and the plug-in is told it was
# set by hand: the level moves by the difference. Once the drive moves, the law is heard again.
mkfifo "$work/run-commands"
"$as_user" "$uihost" --run "$uri" < "$work/run-commands" > "$work/run.log" 2>&1 &
run_pid=$!
started "$run_pid"
exec 5> "$work/run-commands"
wait_for '^size 286 516$' "$work/run.log" "$run_pid" || fail "the UI did not ask for 286 x 516 (--run)"
level() { # prints the output level once the gains have settled
    local count
    sleep 1
    count="$(grep -c '^level ' "$work/run.log" || true)"
    echo "level" >&5
    for _ in $(seq 50); do
        [ "$(grep -c '^level ' "$work/run.log" || true)" -gt "$count" ] && break
        sleep 0.1
    done
    grep '^level ' "$work/run.log" | tail -n 1 | cut -d' ' -f2
}
last_run_write() { grep -E "^write $1 " "$work/run.log" | tail -n 1 | cut -d' ' -f3-; }
drag_at() { # X Y PIXELS (upwards; negative: downwards)
    xdotool mousemove "$1" "$2" mousedown 1
    for step in $(seq 1 10); do xdotool mousemove "$1" $(($2 - $3 * step / 10)); sleep 0.05; done
    xdotool mouseup 1
    sleep 0.5
}
drag_at "$knob_x" "$knob_y" 60
law="$(last_run_write 1)"
linked="$(level)"
output_knob "$work/law.png"
# The output knob's centre in the editor at 100 %.
drag_at 243 402 -40
by_hand="$(last_run_write 1)"
grep -q '^write 12 event OutputByHand ' "$work/run.log" || fail "dragging the output knob told the plug-in nothing on its editor port"
heard="$(level)"
awk -v a="$linked" -v b="$heard" -v l="$law" -v h="$by_hand" 'BEGIN { d = (b - a) - (h - l); exit !(h < l - 1 && d < 0.05 && d > -0.05) }' \
    || fail "link on, output set by hand from $law to $by_hand dB: the level went from $linked to $heard dB"
echo "lv2 UI with the plug-in: link on, the output knob by hand from $law to $by_hand dB moved the level from $linked to $heard dB"

# The editor closed and opened again shows what is heard, the level set by hand (the plug-in's
# output_heard port tells it), and the sound stays. The pointer away from the knobs first: a knob
# under it is drawn lit.
xdotool mousemove 1000 1000
sleep 2
output_knob "$work/by-hand.png"
changed="$(compare -metric AE "$work/law.png" "$work/by-hand.png" null: 2>&1 || true)"
[ "$changed" != 0 ] || fail "the output knob looks the same at the law's $law dB and at $by_hand dB set by hand"
echo "reopen" >&5
sleep 2
output_knob "$work/reopened.png"
changed="$(compare -metric AE "$work/by-hand.png" "$work/reopened.png" null: 2>&1 || true)"
[ "$changed" = 0 ] || fail "the editor opened again shows another output knob ($changed pixels) than the level set by hand"
reopened="$(level)"
awk -v a="$heard" -v b="$reopened" 'BEGIN { exit !(b - a < 0.05 && a - b < 0.05) }' || fail "the editor opened again changed the level from $heard to $reopened dB"
echo "lv2 UI with the plug-in: opened again, the editor shows the output set by hand, and the level stays at $reopened dB"

drag_at "$knob_x" "$knob_y" 10
law="$(last_run_write 1)"
relinked="$(level)"
echo "port 5 0" >&5
echo "port 1 $law" >&5
unlinked="$(level)"
awk -v a="$relinked" -v b="$unlinked" 'BEGIN { exit !(b - a < 0.05 && a - b < 0.05) }' \
    || fail "after the drive moved, the level $relinked dB is not the law's ($unlinked dB at POST_GAIN $law with the link off)"
echo "lv2 UI with the plug-in: once the drive moved, the law's $law dB is heard again ($relinked dB)"

# The UI cleaned up under the host, as suil's GTK wrapper does when the window goes, and then
# called with a null handle (jalv.gtk3 sends port events as it quits): idle and resize say the UI
# is closed, port events are ignored, and the host's loop goes on.
echo "unplug" >&5
wait_for '^unplugged ' "$work/run.log" "$run_pid" || fail "the UI host did not unplug the UI"
grep -q '^unplugged idle 1 resize 1$' "$work/run.log" || fail "on a null handle: $(grep '^unplugged' "$work/run.log")"
echo "port 0 5" >&5
echo "port 1 -3" >&5
ping 5 "$work/run.log" || fail "the host's loop stopped after port events on a null handle"
echo "lv2 UI with the plug-in: cleaned up under the host, then idle, resize and port events on a null handle: closed, ignored"
echo "quit" >&5
exec 5>&-
for _ in $(seq 100); do kill -0 "$run_pid" 2> /dev/null || break; sleep 0.1; done
wait "$run_pid" || fail "the UI host with the plug-in ended with an error"
grep -q '^x-error' "$work/run.log" && fail "X errors with the plug-in running"
echo "lv2 UI with the plug-in: closed, no X error"
