# Sourced by tests/windows/run.sh, after the parts before it; uses its variables and helpers.
echo "windows: editor tests and Delvox.exe under Wine in Xvfb"
# A Wine session started without a display stays without one: let the last one end first.
wineserver -w
start_xvfb xvfb
xvfb_pid=$xvfb_started

run_gtest "the editor tests" --gtest_filter='Editor.*:EditorKeys.*:Link.*:EditorZoomTest.*:ValueReadoutInEditor.*'

status=0
timeout 300 wine "$claphost_exe" --gui "$(winepath -w "$clap")" > "$work/clap-gui.log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    pass "Delvox.clap's editor in a Win32 window of the CLAP host: 286 x 516, 572 x 1032 at the host's 200 %, destroyed"
else
    tr -d '\r' < "$work/clap-gui.log" | grep -v '^ok' | sed 's/^/        /'
    fail "Delvox.clap's editor in the CLAP host (exit status $status)"
fi

app_check
if grep -Eq '<VALUE name="filterState" val="[0-9]+\.[^"]+"' "$settings" 2> /dev/null; then
    pass "settings file $appdata\\Delvox\\Delvox.settings holds filterState"
else
    fail "no filterState in $settings"
fi
