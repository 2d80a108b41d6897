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

echo "windows: Delvox.clap in the CLAP host under Wine, no display"
clap_w="$(winepath -w "$clap")"
status=0
timeout 300 wine "$claphost_exe" --list "$clap_w" 2>&1 | tr -d '\r' > "$work/clap-list.log" || status=$?
"$main_build/tests/delvox_claphost" --list "$main_build/Delvox_artefacts/Release/CLAP/Delvox.clap" > "$work/clap-list-linux.log"
if [ "$status" -eq 0 ] && diff "$work/clap-list-linux.log" "$work/clap-list.log" > /dev/null; then
    pass "both plug-ins, their ports, latency and parameters listed as on Linux"
else
    diff "$work/clap-list-linux.log" "$work/clap-list.log" | sed 's/^/        /'
    fail "the CLAP listing (exit status $status)"
fi
status=0
timeout 300 wine "$claphost_exe" --check "$clap_w" > "$work/clap-check.log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    pass "CLAP checks: $(grep -c '^ok' "$work/clap-check.log") passed (events in blocks, modulation, bypass, texts, state, threads)"
else
    tr -d '\r' < "$work/clap-check.log" | grep -v '^ok' | sed 's/^/        /'
    fail "the CLAP checks (exit status $status)"
fi
status=0
timeout 300 wine "$claphost_exe" --noise-render "$clap_w" "$(winepath -w "$work/clap-windows.raw")" > "$work/clap-render.log" 2>&1 || status=$?
"$main_build/tests/delvox_claphost" --noise-render "$main_build/Delvox_artefacts/Release/CLAP/Delvox.clap" "$work/clap-linux.raw"
if [ "$status" -eq 0 ] && cmp -s "$work/clap-windows.raw" "$work/clap-linux.raw"; then
    pass "a render with events is the Linux build's bytes"
else
    fail "the CLAP render differs from the Linux build's (exit status $status)"
fi
