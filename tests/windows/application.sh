# Sourced by tests/windows/run.sh, after the parts before it; uses its variables and helpers.
echo "windows: editor tests and Delvox.exe under Wine in Xvfb"
# A Wine session started without a display stays without one: let the last one end first.
wineserver -w
start_xvfb xvfb
xvfb_pid=$xvfb_started

run_gtest "the editor tests" --gtest_filter='Editor.*:EditorKeys.*:Link.*:EditorZoomTest.*:ValueReadoutInEditor.*'

app_check
if grep -Eq '<VALUE name="filterState" val="[0-9]+\.[^"]+"' "$settings" 2> /dev/null; then
    pass "settings file $appdata\\Delvox\\Delvox.settings holds filterState"
else
    fail "no filterState in $settings"
fi
