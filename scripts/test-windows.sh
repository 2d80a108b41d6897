#!/usr/bin/env bash
# Cross-builds the Windows application, VST3 and test programs (scripts/build-windows.sh) and
# checks them under Wine, in a temporary Wine prefix, without a sound card:
#   1. Delvox.exe and the VST3 import only Windows' own DLLs and carry the icon (16, 32 and 48 px
#      at 32 bits, 256 px as PNG) and the version resource;
#   2. the GoogleTest suite built for Windows (tests/windows/CMakeLists.txt), without a display
#      except for the editor tests, which run in Xvfb;
#   3. the VST3 in a small JUCE host (tests/tools/Vst3Host.cpp), without a display, with the factory
#      presets' .vstpreset files;
#   4. Delvox.exe in Xvfb: its window and editor size, a screenshot (build-win/screenshot-windows.png,
#      of which docs/screenshot-windows.png is a copy), a click on its close button, exit status 0
#      and "filterState" in its settings file;
#   5. Delvox.exe on an X server without OpenGL, where Wine's CreateDXGIFactory fails: it starts,
#      repaints when its dial is dragged, and closes as in 4;
#   6. live audio through Delvox.exe on ALSA's default device made of files (tests/scripts/
#      alsa_device.sh): ten starts and closes with each of JUCE's Windows device types, a table of
#      them, and with "Windows Audio" the input muted (silence out) and on (the recording equals
#      delvox-render's output within 1e-4);
#   7. the installer that scripts/package-windows.sh makes, that very file (same path and SHA-256),
#      an x86-64 program: a silent install, its files, Start-menu entry and uninstall registry
#      entry, the factory presets beside Delvox.exe and in %PROGRAMDATA%\VST3 Presets (loaded by
#      the installed VST3), the installed Delvox.exe started and closed as in 4 with its state file
#      choosers starting in its presets, a silent uninstall that leaves no installed file or
#      registry entry behind but the settings file.
# Prints the run time of the live-audio part.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="${DELVOX_WINDOWS_BUILD_DIR:-$root/build-win}"
export DELVOX_WINDOWS_BUILD_DIR="$build"

# It installs what is missing first (scripts/install-deps.sh --windows), Wine included.
"$root/scripts/build-windows.sh" delvox_tests delvox_vst3_host
packaged="$("$root/scripts/package-windows.sh" | tail -n 1)"
read -r packaged_sum installer <<< "$packaged"

# The live-audio part uses tools of the Linux build (scripts/test.sh has built them already).
configure_main
cmake --build "$main_build" --target delvox-render delvox_settings_tool delvox_paced_reader delvox_live_compare -j "$jobs" > /dev/null
render="$main_build/tools/delvox-render"
settings_tool="$main_build/tests/delvox_settings_tool"
paced_reader="$main_build/tests/delvox_paced_reader"
compare="$main_build/tests/delvox_live_compare"

exe="$build/Delvox_artefacts/Release/Standalone/Delvox.exe"
bundle="$build/Delvox_artefacts/Release/VST3/Delvox.vst3"
vst3="$bundle/Contents/x86_64-win/Delvox.vst3"
tests_exe="$build/tests/windows/delvox_tests.exe"
host_exe="$build/tests/windows/delvox_vst3_host.exe"

work="$(mktemp -d)"
xvfb_pid=""
plain_xvfb_pid=""
app_pid=""
source "$root/tests/scripts/alsa_device.sh"
source "$root/tests/scripts/live_reference.sh"
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2> /dev/null || true
    [ -z "$alsa_reader_pid" ] || kill "$alsa_reader_pid" 2> /dev/null || true
    [ -z "$plain_xvfb_pid" ] || kill "$plain_xvfb_pid" 2> /dev/null || true
    WINEPREFIX="$work/prefix" wineserver -k 2> /dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
pass() { echo "  ok    $*"; }
fail() { echo "  FAIL  $*"; failures=$((failures + 1)); }

# ---------------------------------------------------------------------------------------------
echo "windows: binaries"

# The DLLs every Windows installation has; the C runtime and winpthreads are linked in.
system_dlls=(advapi32 comctl32 comdlg32 crypt32 d2d1 dwmapi dwrite dxgi gdi32 imm32 kernel32 msvcrt ole32
    oleaut32 opengl32 rpcrt4 setupapi shcore shell32 shlwapi user32 uxtheme version winhttp wininet winmm
    ws2_32 wsock32)

check_imports() {
    local file="$1" name dlls foreign=()
    dlls="$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')"
    [ -n "$dlls" ] || { fail "$(basename "$file"): no imports found"; return; }
    for name in $dlls; do
        [[ " ${system_dlls[*]} " == *" ${name%.dll} "* ]] || foreign+=("$name")
    done
    if [ ${#foreign[@]} -eq 0 ]; then
        pass "$(basename "$file") imports only system DLLs: $(echo $dlls)"
    else
        fail "$(basename "$file") imports ${foreign[*]}"
    fi
}

# Prints "WIDTH HEIGHT BITS FORMAT" for each image of an .ico file (FORMAT: png or bmp).
ico_entries() {
    local ico="$1" count i base width height bits offset magic
    count=$(od -An -tu2 -j4 -N2 "$ico" | tr -d ' ')
    for ((i = 0; i < count; ++i)); do
        base=$((6 + 16 * i))
        width=$(od -An -tu1 -j"$base" -N1 "$ico" | tr -d ' ')
        height=$(od -An -tu1 -j$((base + 1)) -N1 "$ico" | tr -d ' ')
        bits=$(od -An -tu2 -j$((base + 6)) -N2 "$ico" | tr -d ' ')
        offset=$(od -An -tu4 -j$((base + 12)) -N4 "$ico" | tr -d ' ')
        magic=$(od -An -tx1 -j"$offset" -N4 "$ico" | tr -d ' ')
        [ "$magic" = 89504e47 ] && magic=png || magic=bmp
        echo "$(( width == 0 ? 256 : width )) $(( height == 0 ? 256 : height )) $bits $magic"
    done
}

check_resources() {
    local file="$1" label ico entries version
    label="$(basename "$file")"
    ico="$work/$label.ico"
    if wrestool -x --type=14 "$file" > "$ico" 2> /dev/null && [ -s "$ico" ]; then
        entries="$(ico_entries "$ico" | sort -n | tr '\n' ',')"
        if [ "$entries" = "16 16 32 bmp,32 32 32 bmp,48 48 32 bmp,256 256 32 png," ]; then
            pass "$label icon: 16, 32, 48 px 32-bit, 256 px PNG"
        else
            fail "$label icon entries: $entries"
        fi
    else
        fail "$label has no icon resource"
    fi

    # The version resource's strings, UTF-16, one per line: each key is followed by its value.
    version="$(wrestool -x --raw --type=16 "$file" 2> /dev/null | x86_64-w64-mingw32-strings -el -n 3)"
    local key expected value
    for key in FileVersion=1.0 ProductVersion=1.0 ProductName=Delvox FileDescription=Delvox CompanyName=Orvanel; do
        expected="${key#*=}"
        key="${key%%=*}"
        value="$(awk -v key="$key" 'found { print; exit } $0 == key { found = 1 }' <<< "$version")"
        if [ "$value" = "$expected" ]; then
            pass "$label version resource: $key \"$value\""
        else
            fail "$label version resource: $key is \"$value\", expected \"$expected\""
        fi
    done
}

for file in "$exe" "$vst3"; do
    check_imports "$file"
    check_resources "$file"
done

# ---------------------------------------------------------------------------------------------
# Wine: a fresh prefix, no Mono or Gecko installers, quiet. Each program runs under `timeout` so
# that a hang ends the run instead of blocking it.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
wine wineboot --init > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; fail "wineboot"; }
appdata="$(wine cmd /c 'echo %APPDATA%' | tr -d '\r')"
# No window manager runs in Xvfb, and Wine waits 2 s for one to withdraw each window it manages
# when the window goes: unmanaged windows let a program end at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f > /dev/null 2>&1
settings="$(winepath -u "$appdata")/Delvox/Delvox.settings"
wineserver -w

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

# The editor tests wait for JUCE's asynchronous updates, which Wine delivers only with a display:
# they run in Xvfb below.
echo "windows: GoogleTest suite under Wine, no display"
run_gtest "all but the editor tests" --gtest_filter='-Editor.*:EditorZoomTest.*:ValueReadoutInEditor.*'

echo "windows: VST3 in a JUCE host under Wine, no display"
status=0
timeout 300 wine "$host_exe" "$(winepath -w "$bundle")" "$(winepath -w "$main_build/presets/vst3")" > "$work/host.log" 2>&1 || status=$?
sed 's/^/        /' "$work/host.log"
if [ "$status" -eq 0 ] && grep -q '^vst3 host: all checks passed' "$work/host.log"; then
    pass "VST3 loads, reports latency 6, processes audio, bypasses and loads the factory presets"
else
    fail "delvox_vst3_host.exe (exit status $status)"
fi

# ---------------------------------------------------------------------------------------------
echo "windows: editor tests and Delvox.exe under Wine in Xvfb"
# A Wine session started without a display stays without one: let the last one end first.
wineserver -w
# settle_wine: lets the prefix's programs end; ends them after a minute (a crashed one waits in
# Wine's debugger).
settle_wine() { timeout 60 wineserver -w || wineserver -k 2> /dev/null || true; }

# start_xvfb NAME [Xvfb options]: a virtual screen; leaves its pid in xvfb_started and its display
# in DISPLAY.
start_xvfb() {
    local name="$1"
    shift
    exec 3> "$work/$name.display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" > "$work/$name.log" 2>&1 &
    xvfb_started=$!
    for _ in $(seq 100); do [ -s "$work/$name.display" ] && break; sleep 0.1; done
    exec 3>&-
    export DISPLAY=":$(cat "$work/$name.display")"
}
start_xvfb xvfb
xvfb_pid=$xvfb_started

run_gtest "the editor tests" --gtest_filter='Editor.*:EditorZoomTest.*:ValueReadoutInEditor.*'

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
    local editor_height=$((HEIGHT - 2 - 26))
    grep -q 'name="shouldMuteInput" val="0"' "$settings" 2> /dev/null || editor_height=$((editor_height - 30))
    if [ $((WIDTH - 2)) -eq 286 ] && [ "$editor_height" -eq 516 ]; then
        pass "window ${WIDTH} x ${HEIGHT} around a 286 x 516 editor"
    else
        fail "window ${WIDTH} x ${HEIGHT}: editor would be $((WIDTH - 2)) x $editor_height"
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

app_check
if grep -Eq '<VALUE name="filterState" val="[0-9]+\.[^"]+"' "$settings" 2> /dev/null; then
    pass "settings file $appdata\\Delvox\\Delvox.settings holds filterState"
else
    fail "no filterState in $settings"
fi

# ---------------------------------------------------------------------------------------------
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

# ---------------------------------------------------------------------------------------------
# Live audio: Delvox.exe on Wine's ALSA driver, whose default device reads a file and plays into a
# reader that takes 48 kHz in real time (tests/scripts/alsa_device.sh). Wine lists that device as
# "Out: default" and "In: default" for every device type.
echo "windows: live audio through Delvox.exe, on ALSA's default device made of files"
live_started=$(date +%s.%N)
alsa_home="$work/alsa-home"
alsa_device "$alsa_home" "$work"
alsa_test_signal "$work"
alsa_input "$work" "$work/signal.wav"
signal_frames="$(soxi -s "$work/signal.wav")"

audio_setup() {
    "$settings_tool" set "$settings" audioSetup \
        "<DEVICESETUP deviceType=\"$1\" audioOutputDeviceName=\"Out: default\" audioInputDeviceName=\"In: default\" audioDeviceRate=\"48000\"/>"
}

# live_start: the reader, then Delvox.exe on the ALSA device; waits for its window and leaves its
# geometry. Fails when Delvox.exe ends or shows no window within 30 s.
live_start() {
    local _ window=""
    alsa_record_start "$work"
    HOME="$alsa_home" wine "$exe" > "$work/live-app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 300); do
        window="$(xdotool search --onlyvisible --name '^Delvox$' 2> /dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2> /dev/null || return 1
        sleep 0.1
    done
    [ -n "$window" ] && eval "$(xdotool getwindowgeometry --shell "$window" 2> /dev/null)"
}

# live_close [OUTPUT.wav]: the close button (where app_check found it), then the reader; leaves
# the exit status in live_status ("hung" when it did not end).
live_close() {
    local window
    window="$(xdotool search --onlyvisible --name '^Delvox$' 2> /dev/null | head -n 1 || true)"
    [ -z "$window" ] || eval "$(xdotool getwindowgeometry --shell "$window" 2> /dev/null)"
    click_close $((X + close_dx)) $((Y + close_dy))
    if kill -0 "$app_pid" 2> /dev/null; then
        live_status=hung
        kill "$app_pid" 2> /dev/null || true
        wineserver -k 2> /dev/null || true
    else
        live_status=0
        wait "$app_pid" || live_status=$?
    fi
    app_pid=""
    alsa_record_stop "$work" "${1:-}"
}

# Ten starts and closes with each device type, the input muted. Audio counts when the reader took
# a quarter of a second of it within 3 s of the window showing. Wine 8 opens no stream for the
# exclusive and low-latency modes (its WASAPI refuses exclusive event-driven streams and has no
# IAudioClient3 engine period): there the application says so and plays through Windows Audio's
# shared mode.
printf '        %-34s %7s %12s %7s %7s\n' "device type" starts "clean exits" crashes audio
for type in "Windows Audio" "Windows Audio (Exclusive Mode)" "Windows Audio (Low Latency Mode)" "DirectSound"; do
    audio_setup "$type"
    "$settings_tool" set "$settings" shouldMuteInput 1
    starts=0 clean=0 crashes=0 audio=0
    for _ in $(seq 10); do
        if live_start; then
            starts=$((starts + 1))
            alsa_wait_for_frames "$work" $((alsa_rate / 4)) 3 && audio=$((audio + 1))
        fi
        live_close
        [ "$live_status" = 0 ] && clean=$((clean + 1))
        grep -q 'Unhandled page fault' "$work/live-app.log" && crashes=$((crashes + 1))
    done
    printf '        %-34s %7s %12s %7s %7s\n' "$type" "$starts/10" "$clean/10" "$crashes" "$audio/10"
    if [ "$starts" -ne 10 ] || [ "$clean" -ne 10 ] || [ "$crashes" -ne 0 ]; then
        fail "$type: $starts starts, $clean clean exits, $crashes crashes in 10 runs"
    elif [ "$audio" -eq 10 ]; then
        pass "$type: ten clean starts and closes, with audio"
    else
        fail "$type: audio in $audio of 10 runs"
    fi
done

# run_live OUTPUT.wav: Delvox.exe until the whole input has come back out.
run_live() {
    if ! live_start; then
        live_close
        fail "Delvox.exe did not start: $(tail -n 5 "$work/live-app.log")"
        return 1
    fi
    alsa_wait_for_frames "$work" $((signal_frames + alsa_rate / 2)) 60 \
        || fail "Delvox.exe played only $(alsa_recorded_frames "$work") of $signal_frames frames"
    live_close "$1"
    [ "$live_status" = 0 ] || fail "Delvox.exe: exit status $live_status"
}

audio_setup "Windows Audio"
"$settings_tool" set "$settings" shouldMuteInput 1
if run_live "$work/muted.wav"; then
    loudest="$(live_loudest "$work/muted.wav")"
    if [ "$loudest" = "-200.00" ]; then
        pass "Windows Audio, the input muted: silence out"
    else
        fail "Windows Audio, the input muted: $loudest dBFS out"
    fi
fi

# The recording and delvox-render's output of the same signal and state are lined up by the first
# frame above -60 dBFS in each, then the best shift within +-64 frames (0: no frame lost or
# repeated). Both are float throughout, so they agree to float rounding; 1e-4 (-80 dBFS) leaves
# room for that and is far below a lost frame or a wrong parameter.
"$settings_tool" write "$settings" "${live_state[@]}"
"$settings_tool" set "$settings" shouldMuteInput 0
if run_live "$work/live.wav"; then
    live_render "$work/signal.wav" "$work/rendered.wav"
    if "$compare" align "$work/live.wav" "$work/rendered.wav" 1e-4 > "$work/align.txt"; then
        pass "Windows Audio, a stored state: $(cat "$work/align.txt")"
    else
        fail "Windows Audio, a stored state: the recording differs from delvox-render's output: $(cat "$work/align.txt")"
    fi
fi
# The exclusive mode saved, which does not open here: the window says so (the sentence goes to
# stderr too), the shared mode plays the same as above, and the settings keep the saved choice.
audio_setup "Windows Audio (Exclusive Mode)"
if run_live "$work/fallback.wav"; then
    notice="$(grep -m 1 '^Delvox: The audio device' "$work/live-app.log" | tr -d '\r' || true)"
    if grep -qF '"Out: default" (Windows Audio (Exclusive Mode)) could not be opened (' <<< "$notice" \
        && grep -qF 'so Delvox plays through ' <<< "$notice" && grep -qF '(Windows Audio) instead' <<< "$notice"; then
        pass "exclusive mode saved: ${notice#Delvox: }"
    else
        fail "exclusive mode saved: no notice of the fallback: $(tail -n 5 "$work/live-app.log")"
    fi
    if "$compare" align "$work/fallback.wav" "$work/rendered.wav" 1e-4 > "$work/align.txt"; then
        pass "exclusive mode saved, through the fallback: $(cat "$work/align.txt")"
    else
        fail "exclusive mode saved: the recording differs from delvox-render's output: $(cat "$work/align.txt")"
    fi
    if "$settings_tool" get "$settings" audioSetup | grep -qF 'deviceType="Windows Audio (Exclusive Mode)"'; then
        pass "the settings keep the exclusive mode as the saved choice"
    else
        fail "the saved device set-up was replaced: $("$settings_tool" get "$settings" audioSetup)"
    fi
fi
echo "        live audio: $(awk -v s="$live_started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.0f", e - s }') s"

# ---------------------------------------------------------------------------------------------
echo "windows: the installer under Wine in Xvfb"
# The file packaging made, unchanged since: what is tested is what ships.
installer_sum="$(sha256sum "$installer" | cut -d ' ' -f 1)"
if [ "$installer_sum" = "$packaged_sum" ]; then
    pass "$installer, SHA-256 $installer_sum as scripts/package-windows.sh made it"
else
    fail "$installer: SHA-256 $installer_sum, scripts/package-windows.sh made $packaged_sum"
fi
if file -b "$installer" | grep -q '^PE32+ executable (GUI) x86-64'; then
    pass "$(basename "$installer"): $(file -b "$installer")"
else
    fail "$(basename "$installer") is not an x86-64 program: $(file -b "$installer")"
fi

# The prefix's files but Windows' own folder and the temporary folders, where the uninstaller runs.
prefix_files() {
    (cd "$WINEPREFIX/drive_c" && find . \( -path ./windows -o -path './users/*/Temp' \) -prune -o -print | LC_ALL=C sort)
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Delvox'
# reg_value NAME: the value's data in the 64-bit registry view.
reg_value() {
    wine reg query "$uninstall_key" /v "$1" /reg:64 2> /dev/null | tr -d '\r' \
        | awk -v name="$1" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; exit }'
}

install_dir='C:\Program Files\Orvanel\Delvox'
drive_c="$WINEPREFIX/drive_c"
prefix_files > "$work/files-before"
status=0
timeout 300 wine "$installer" /S > "$work/setup.log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    pass "silent install, exit status 0"
else
    cat "$work/setup.log"
    fail "silent install: exit status $status"
fi

installed_exe="$drive_c/Program Files/Orvanel/Delvox/Delvox.exe"
installed_vst3="$drive_c/Program Files/Common Files/VST3/Delvox.vst3"
if cmp -s "$exe" "$installed_exe"; then
    pass "$install_dir\\Delvox.exe"
else
    fail "no $install_dir\\Delvox.exe, or not the build's"
fi
if diff -r "$bundle" "$installed_vst3" > /dev/null 2>&1; then
    pass "C:\\Program Files\\Common Files\\VST3\\Delvox.vst3, the build's bundle"
else
    fail "C:\\Program Files\\Common Files\\VST3\\Delvox.vst3 missing or not the build's bundle"
fi
for file in "Program Files/Orvanel/Delvox/Uninstall.exe" "ProgramData/Microsoft/Windows/Start Menu/Programs/Delvox.lnk"; do
    if [ -f "$drive_c/$file" ]; then
        pass "C:\\${file//\//\\}"
    else
        fail "no C:\\${file//\//\\}"
    fi
done

while IFS='|' read -r name expected; do
    value="$(reg_value "$name")"
    if [ "$value" = "$expected" ]; then
        pass "uninstall entry: $name $value"
    else
        fail "uninstall entry: $name is \"$value\", expected \"$expected\""
    fi
done << VALUES
DisplayName|Delvox
DisplayVersion|1.0
Publisher|Orvanel
DisplayIcon|$install_dir\\Delvox.exe,0
UninstallString|"$install_dir\\Uninstall.exe"
QuietUninstallString|"$install_dir\\Uninstall.exe" /S
VALUES

for presets in "app|Program Files/Orvanel/Delvox/Presets" "vst3|ProgramData/VST3 Presets/Orvanel/Delvox"; do
    IFS='|' read -r made installed <<< "$presets"
    if [ -n "$(ls "$main_build/presets/$made")" ] && diff -r "$main_build/presets/$made" "$drive_c/$installed" > /dev/null 2>&1; then
        pass "C:\\${installed//\//\\}: the factory presets ($(ls "$drive_c/$installed" | wc -l) files)"
    else
        fail "C:\\${installed//\//\\} missing or not the factory presets"
    fi
done
status=0
timeout 300 wine "$host_exe" 'C:\Program Files\Common Files\VST3\Delvox.vst3' 'C:\ProgramData\VST3 Presets\Orvanel\Delvox' \
    > "$work/installed-host.log" 2>&1 || status=$?
if [ "$status" -eq 0 ] && grep -q '^vst3 host: all checks passed' "$work/installed-host.log"; then
    pass "the installed VST3 loads the installed presets with the table's values"
else
    cat "$work/installed-host.log"
    fail "the installed VST3 and presets (exit status $status)"
fi

echo "windows: the installed Delvox.exe"
# Without the live part's device set-up, whose ALSA device exists only in its HOME: a device that
# does not open would add its notice to the window that app_check measures.
"$settings_tool" set "$settings" audioSetup ""
app_check "$installed_exe" ""
if grep -qF "name=\"lastStateFile\" val=\"$install_dir\\Presets\"" "$settings"; then
    pass "its state file choosers start in $install_dir\\Presets"
else
    fail "lastStateFile is not $install_dir\\Presets: $(grep lastStateFile "$settings" || echo missing)"
fi

# The uninstaller copies itself into the temporary folder, starts the copy and returns: the
# removal is done when the prefix's last program has ended.
echo "windows: silent uninstall"
status=0
timeout 300 wine "$install_dir\\Uninstall.exe" /S > "$work/uninstall.log" 2>&1 || status=$?
timeout 300 wineserver -w || status=$?
if [ "$status" -eq 0 ]; then
    pass "silent uninstall, exit status 0"
else
    cat "$work/uninstall.log"
    fail "silent uninstall: exit status $status"
fi
prefix_files > "$work/files-after"
if diff "$work/files-before" "$work/files-after" > "$work/files.diff"; then
    pass "no file left behind, none removed but what was installed"
else
    sed 's/^/        /' "$work/files.diff"
    fail "files differ from before the install"
fi
if wine reg query "$uninstall_key" /reg:64 > /dev/null 2>&1; then
    fail "$uninstall_key still there"
else
    pass "uninstall entry removed"
fi
if grep -q 'name="filterState"' "$settings" 2> /dev/null; then
    pass "settings file $appdata\\Delvox\\Delvox.settings kept"
else
    fail "settings file $settings gone"
fi

echo
if [ "$failures" -eq 0 ]; then
    echo "windows: all checks passed"
else
    echo "windows: $failures check(s) failed"
    exit 1
fi
