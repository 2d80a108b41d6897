#!/usr/bin/env bash
# Cross-builds the Windows application, VST3 and test programs (scripts/build-windows.sh) and
# checks them under Wine, in a temporary Wine prefix, without a sound card:
#   1. Delvox.exe and the VST3 import only Windows' own DLLs and carry the icon (16, 32 and 48 px
#      at 32 bits, 256 px as PNG) and the version resource;
#   2. the GoogleTest suite built for Windows (tests/windows/CMakeLists.txt), without a display
#      except for the editor tests, which run in Xvfb;
#   3. the VST3 in a small JUCE host (tests/tools/Vst3Host.cpp), without a display;
#   4. Delvox.exe in Xvfb: its window and editor size, a screenshot (build-win/screenshot-windows.png,
#      of which docs/screenshot-windows.png is a copy), a click on its close button, exit status 0
#      and "filterState" in its settings file.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="${DELVOX_WINDOWS_BUILD_DIR:-$root/build-win}"
export DELVOX_WINDOWS_BUILD_DIR="$build"

# It installs what is missing first (scripts/install-deps.sh --windows), Wine included.
"$root/scripts/build-windows.sh" delvox_tests delvox_vst3_host

exe="$build/Delvox_artefacts/Release/Standalone/Delvox.exe"
bundle="$build/Delvox_artefacts/Release/VST3/Delvox.vst3"
vst3="$bundle/Contents/x86_64-win/Delvox.vst3"
tests_exe="$build/tests/windows/delvox_tests.exe"
host_exe="$build/tests/windows/delvox_vst3_host.exe"

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2> /dev/null || true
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
run_gtest "all but the editor tests" --gtest_filter='-Editor.*'

echo "windows: VST3 in a JUCE host under Wine, no display"
status=0
timeout 300 wine "$host_exe" "$(winepath -w "$bundle")" > "$work/host.log" 2>&1 || status=$?
sed 's/^/        /' "$work/host.log"
if [ "$status" -eq 0 ] && grep -q '^vst3 host: all checks passed' "$work/host.log"; then
    pass "VST3 loads, reports latency 6, processes audio and bypasses"
else
    fail "delvox_vst3_host.exe (exit status $status)"
fi

# ---------------------------------------------------------------------------------------------
echo "windows: editor tests and Delvox.exe under Wine in Xvfb"
# A Wine session started without a display stays without one: let the last one end first.
wineserver -w
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 3>&-
export DISPLAY=":$(cat "$work/display")"

run_gtest "the editor tests" --gtest_filter='Editor.*'

app_check() {
    wine "$exe" > "$work/app.log" 2>&1 &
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
    convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$build/screenshot-windows.png"
    pass "screenshot $build/screenshot-windows.png"

    local button
    button="$("$root/tests/windows/find-close-button.sh" "$work/screen.png" "$X" "$Y" "$WIDTH")" \
        || { fail "no close button found in the title bar"; return; }
    read -r button_x button_y button_w button_h <<< "$button"
    if [ "$button_x" -lt $((X + WIDTH * 3 / 4)) ] || [ "$button_w" -gt 26 ] || [ "$button_h" -gt 26 ]; then
        fail "close button not where a title bar's close button goes: $button"
        return
    fi

    # Wine takes a press only after the pointer has arrived; give each event its moment.
    xdotool mousemove "$button_x" "$button_y"
    sleep 0.5
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
    for _ in $(seq 150); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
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

echo
if [ "$failures" -eq 0 ]; then
    echo "windows: all checks passed"
else
    echo "windows: $failures check(s) failed"
    exit 1
fi
