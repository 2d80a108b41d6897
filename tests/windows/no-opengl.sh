# Sourced by tests/windows/run.sh, after the parts before it; uses its variables and helpers.
# Without OpenGL, Wine's Direct3D makes no context and CreateDXGIFactory fails. JUCE's windows used
# the missing factory and Delvox.exe crashed at start; platform/windows/DxgiFallback.cpp hands them
# a stand-in that paces their repaints instead.
echo "windows: Delvox.exe on an X server without OpenGL"
settle_wine
start_xvfb plain -extension GLX
plain_xvfb_pid=$xvfb_started

# The dial's centre is 143, 233 in the 286 x 516 editor, which sits on the window's 1-pixel
# bottom border; dragging up turns it. The picture around it must change: repaints still come.
dial_repaints() {
    local dial_x=$((X + 1 + 143)) dial_y=$((Y + HEIGHT - 1 - 516 + 233)) step changed
    import -window root -crop "160x160+$((dial_x - 80))+$((dial_y - 80))" +repage "$work/dial-before.png"
    xdotool mousemove "$dial_x" "$dial_y"
    sleep 0.5
    xdotool mousedown 1
    for step in $(seq 1 10); do
        xdotool mousemove "$dial_x" $((dial_y - 10 * step))
        sleep 0.1
    done
    xdotool mouseup 1
    sleep 1
    import -window root -crop "160x160+$((dial_x - 80))+$((dial_y - 80))" +repage "$work/dial-after.png"
    changed="$(compare -metric AE "$work/dial-before.png" "$work/dial-after.png" null: 2>&1 || true)"
    if awk -v n="$changed" 'BEGIN { exit !(n + 0 > 500) }'; then
        pass "the dial repaints while dragged ($changed pixels changed)"
    else
        fail "the dial did not repaint when dragged ($changed pixels changed)"
    fi
}
WINEDEBUG=-all,err+d3d app_while_open=dial_repaints app_check "$exe" ""
if grep -q 'Unhandled page fault' "$work/app.log"; then
    grep 'Unhandled page fault' "$work/app.log" | head -n 1
    fail "Delvox.exe crashed"
fi
grep -q 'wined3d_adapter_gl_init Failed to get a GL context' "$work/app.log" \
    || echo "        note: Wine's Direct3D found OpenGL after all; the fallback was not needed"
settle_wine
kill "$plain_xvfb_pid" 2> /dev/null || true
plain_xvfb_pid=""
export DISPLAY=":$(cat "$work/xvfb.display")"
