# The helpers the Windows parts share. Sourced by tests/windows/run.sh once its Wine prefix exists.

# run_gtest LABEL [GoogleTest options]: the Windows test program under Wine; passes when it exits
# with 0 and GoogleTest's summary reports one test or more, all passed.
run_gtest() {
    local label="$1" log="$work/tests-$RANDOM.log" status=0
    shift
    (cd "$work" && timeout 900 wine "$tests_exe" "$@") > "$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ] && grep -Eq '^\[  PASSED  \] [1-9][0-9]* tests?\.' "$log" && ! grep -q '^\[  FAILED  \]' "$log"; then
        pass "$label: $(grep -E '^\[==========\] [0-9]+ tests? from' "$log" | tail -n 1)"
    else
        cat "$log"
        fail "$label: delvox_tests.exe (exit status $status)"
    fi
}

# settle_wine: lets the prefix's programs end; ends them after a minute (a crashed one waits in
# Wine's debugger).
settle_wine() { timeout 60 wineserver -w || wineserver -k 2> /dev/null || true; }

# start_xvfb NAME [Xvfb options]: a virtual screen; leaves its pid in xvfb_started and its display
# in DISPLAY.
start_xvfb() {
    local name="$1"
    shift
    exec 3> "$work/$name.display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset "$@" > "$work/$name.log" 2>&1 &
    xvfb_started=$!
    for _ in $(seq 100); do [ -s "$work/$name.display" ] && break; sleep 0.1; done
    exec 3>&-
    export DISPLAY=":$(cat "$work/$name.display")"
}

# click_close X Y: a click on Delvox.exe's close button there; waits up to 15 s for it to end.
# Wine takes a press only after the pointer has arrived; each event has its moment.
click_close() {
    xdotool mousemove "$1" "$2"
    sleep 0.5
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
    for _ in $(seq 150); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
}

# app_check [EXE [SCREENSHOT]]: Delvox.exe, by default the build's, with a screenshot of its window
# into build-win/screenshot-windows.png or SCREENSHOT (none when empty). Leaves the close button's
# place in the window in close_dx, close_dy. When app_while_open names a function, it runs with
# the window's geometry before the close button is clicked.
app_check() {
    local program="${1:-$exe}" screenshot="${2-$build/screenshot-windows.png}"
    wine "$program" > "$work/app.log" 2>&1 &
    app_pid=$!

    local window="" _
    for _ in $(seq 600); do
        window="$(xdotool search --onlyvisible --name '^Delvox$' 2> /dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2> /dev/null || { tail -n 20 "$work/app.log"; fail "Delvox.exe ended at start"; return; }
        sleep 0.1
    done
    [ -n "$window" ] || { fail "no window titled Delvox"; return; }
    sleep 3
    kill -0 "$app_pid" 2> /dev/null || { fail "Delvox.exe did not keep running"; return; }
    # JUCE may replace the first window it makes while it sets up; take the one that stays.
    window="$(xdotool search --onlyvisible --name '^Delvox$' 2> /dev/null | head -n 1 || true)"
    [ -n "$window" ] || { fail "the window titled Delvox went away"; return; }
    pass "window titled \"Delvox\""

    # JUCE's window around the editor: a 1 px border, its own 26 px title bar and, while the
    # input is muted (the default), a 30 px bar that says so above the editor.
    local X Y WIDTH HEIGHT SCREEN geometry
    geometry="$(xdotool getwindowgeometry --shell "$window" 2> /dev/null)" || { fail "window went away"; return; }
    eval "$geometry"
    local editor_height=$((HEIGHT - 2 - 26)) muted=30
    grep -q 'name="shouldMuteInput" val="0"' "$settings" 2> /dev/null && muted=0
    # Without a sound card a bar under the title says why Delvox is silent (two to four lines of
    # text and its buttons), in place of the mute bar.
    local notice=$((editor_height - 516))
    [ "$notice" -eq "$muted" ] && notice=0
    if [ $((WIDTH - 2)) -eq 286 ] && { [ "$notice" -eq 0 ] || { [ "$notice" -ge 55 ] && [ "$notice" -le 200 ]; }; }; then
        pass "window ${WIDTH} x ${HEIGHT} around a 286 x 516 editor$([ "$notice" -eq 0 ] || echo " and a $notice px notice bar")"
    else
        fail "window ${WIDTH} x ${HEIGHT}: not a 286 x 516 editor under a title bar and one bar"
    fi

    import -window root "$work/screen.png"
    if [ -n "$screenshot" ]; then
        convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
        pass "screenshot $screenshot"
    fi

    local button
    button="$("$root/tests/windows/find-close-button.sh" "$work/screen.png" "$X" "$Y" "$WIDTH")" \
        || { fail "no close button found in the title bar"; return; }
    read -r button_x button_y button_w button_h <<< "$button"
    if [ "$button_x" -lt $((X + WIDTH * 3 / 4)) ] || [ "$button_w" -gt 26 ] || [ "$button_h" -gt 26 ]; then
        fail "close button not where a title bar's close button goes: $button"
        return
    fi

    close_dx=$((button_x - X)) close_dy=$((button_y - Y))
    [ -z "${app_while_open:-}" ] || "$app_while_open"

    click_close "$button_x" "$button_y"
    if kill -0 "$app_pid" 2> /dev/null; then
        fail "Delvox.exe still running 15 s after a click on its close button at $button_x,$button_y"
        return
    fi
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    if [ "$status" -eq 0 ]; then
        pass "closed by its close button, exit status 0"
    else
        fail "exit status $status after the close button"
    fi
}
