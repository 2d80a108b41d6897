# Sourced by tests/windows/run.sh, after the parts before it; uses its variables and helpers.
# The editor tests wait for JUCE's asynchronous updates, which Wine delivers only with a display:
# they run in Xvfb in application.sh.
echo "windows: GoogleTest suite under Wine, no display"
run_gtest "all but the editor tests" --gtest_filter='-Editor.*:EditorKeys.*:Link.*:EditorZoomTest.*:ValueReadoutInEditor.*'

echo "windows: VST3 in a JUCE host under Wine, no display"
status=0
timeout 300 wine "$host_exe" "$(winepath -w "$bundle")" "$(winepath -w "$main_build/presets/vst3")" > "$work/host.log" 2>&1 || status=$?
sed 's/^/        /' "$work/host.log"
if [ "$status" -eq 0 ] && grep -q '^vst3 host: all checks passed' "$work/host.log"; then
    pass "VST3 loads, reports latency 6, processes audio, bypasses and loads the factory presets"
else
    fail "delvox_vst3_host.exe (exit status $status)"
fi
