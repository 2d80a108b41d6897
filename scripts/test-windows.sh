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
#      and "filterState" in its settings file;
#   5. the installer (scripts/package-windows.sh): a silent install, its files, Start-menu entry and
#      uninstall registry entry, the installed Delvox.exe started and closed as in 4, a silent
#      uninstall that leaves no installed file or registry entry behind but the settings file.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="${DELVOX_WINDOWS_BUILD_DIR:-$root/build-win}"
export DELVOX_WINDOWS_BUILD_DIR="$build"

# It installs what is missing first (scripts/install-deps.sh --windows), Wine included.
"$root/scripts/build-windows.sh" delvox_tests delvox_vst3_host delvox_installer

exe="$build/Delvox_artefacts/Release/Standalone/Delvox.exe"
bundle="$build/Delvox_artefacts/Release/VST3/Delvox.vst3"
vst3="$bundle/Contents/x86_64-win/Delvox.vst3"
tests_exe="$build/tests/windows/delvox_tests.exe"
host_exe="$build/tests/windows/delvox_vst3_host.exe"
installer="$build/Delvox-1.0-win64-setup.exe"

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
run_gtest "all but the editor tests" --gtest_filter='-Editor.*:EditorZoomTest.*:ValueReadoutInEditor.*'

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

run_gtest "the editor tests" --gtest_filter='Editor.*:EditorZoomTest.*:ValueReadoutInEditor.*'

# app_check [EXE]: Delvox.exe, by default the build's; the screenshot is taken of the build's.
app_check() {
    local program="${1:-$exe}"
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
    if [ "$program" = "$exe" ]; then
        convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$build/screenshot-windows.png"
        pass "screenshot $build/screenshot-windows.png"
    fi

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

# ---------------------------------------------------------------------------------------------
echo "windows: the installer under Wine in Xvfb"
if file -b "$installer" | grep -q '^PE32 executable (GUI) Intel 80386'; then
    pass "$(basename "$installer") is a 32-bit program (it tells a 32-bit Windows why it stops)"
else
    fail "$(basename "$installer"): $(file -b "$installer")"
fi

# NSIS installers are 32-bit programs. Where Wine runs none (no wine32, or a kernel without 32-bit
# support), the same script with the same settings is made into a 64-bit installer for the run.
setup="$installer"
if ! { [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version > /dev/null 2>&1; }; then
    setup="$work/Delvox-setup-x64.exe"
    echo "        Wine runs no 32-bit programs here: testing the installer made for x86-64"
    makensis -V2 -WX "-DSETTINGS=$build/installer/delvox.nsh" -DTARGET=amd64-unicode "-DOUTFILE=$setup" \
        "$root/packaging/windows/delvox.nsi" > "$work/makensis.log" 2>&1 || { cat "$work/makensis.log"; fail "makensis"; }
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
timeout 300 wine "$setup" /S > "$work/setup.log" 2>&1 || status=$?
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

echo "windows: the installed Delvox.exe"
app_check "$installed_exe"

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
