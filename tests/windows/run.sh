#!/usr/bin/env bash
# Cross-builds the Windows application, VST3 and test programs (scripts/build-windows.sh) and
# checks them under Wine, in a temporary Wine prefix, without a sound card:
#   1. Delvox.exe, the VST3 and Delvox.clap import only Windows' own DLLs and carry the icon (16, 32
#      and 48 px at 32 bits, 256 px as PNG) and the version resource;
#   2. the GoogleTest suite built for Windows (tests/windows/CMakeLists.txt), without a display
#      except for the editor tests, which run in Xvfb;
#   3. the VST3 in a small JUCE host (tests/tools/Vst3Host.cpp), without a display, with the factory
#      presets' .vstpreset files; Delvox.clap in the suite's CLAP host (tests/tools/ClapHost.cpp):
#      its listing as on Linux, its checks, and a render with events the same bytes as the Linux
#      build's;
#   4. Delvox.clap's editor in a Win32 window of the CLAP host, in Xvfb, at 100 % and 200 %;
#      Delvox.exe in Xvfb: its window and editor size, a screenshot (build-win/screenshot-windows.png,
#      of which docs/screenshot-windows.png is a copy), a click on its close button, exit status 0
#      and "filterState" in its settings file;
#   5. Delvox.exe on an X server without OpenGL, where Wine's CreateDXGIFactory fails: it starts,
#      repaints when its dial is dragged, and closes as in 4;
#   6. live audio through Delvox.exe on ALSA's default device made of files (tests/scripts/
#      alsa_device.sh): ten starts and closes with each of JUCE's Windows device types, a table of
#      them, and with "Windows Audio" the input muted (silence out) and on (the recording equals
#      delvox-render's output within 1e-4);
#   7. the installer that scripts/package-windows.sh makes, that very file (same path and SHA-256),
#      an x86-64 program: a silent install, its files (Delvox.clap in Common Files\CLAP, which the
#      CLAP host loads there), Start-menu entry and uninstall registry
#      entry, the factory presets beside Delvox.exe and in %PROGRAMDATA%\VST3 Presets (loaded by
#      the installed VST3), the installed Delvox.exe started and closed as in 4 with its state file
#      choosers starting in its presets, a silent uninstall that leaves no installed file or
#      registry entry behind but the settings file.
# Prints the run time of the live-audio part.
#
# The parts, in the order they run, are the files named below; wine.sh holds the helpers they share.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
here="$root/tests/windows"

build="${DELVOX_WINDOWS_BUILD_DIR:-$root/build-win}"
export DELVOX_WINDOWS_BUILD_DIR="$build"

# It installs what is missing first (scripts/install-deps.sh --windows), Wine included.
"$root/scripts/build-windows.sh" delvox_tests delvox_vst3_host delvox_claphost
packaged="$("$root/scripts/package-windows.sh" | tail -n 1)"
read -r packaged_sum installer <<< "$packaged"

# The live-audio part uses tools of the Linux build (scripts/test.sh has built them already).
configure_main
cmake --build "$main_build" --target delvox-render delvox_settings_tool delvox_paced_reader delvox_live_compare delvox_claphost -j "$jobs" > /dev/null
render="$main_build/tools/delvox-render"
settings_tool="$main_build/tests/delvox_settings_tool"
paced_reader="$main_build/tests/delvox_paced_reader"
compare="$main_build/tests/delvox_live_compare"

exe="$build/Delvox_artefacts/Release/Standalone/Delvox.exe"
bundle="$build/Delvox_artefacts/Release/VST3/Delvox.vst3"
vst3="$bundle/Contents/x86_64-win/Delvox.vst3"
tests_exe="$build/tests/windows/delvox_tests.exe"
host_exe="$build/tests/windows/delvox_vst3_host.exe"
claphost_exe="$build/tests/windows/delvox_claphost.exe"
clap="$build/Delvox_artefacts/Release/CLAP/Delvox.clap"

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

source "$here/binaries.sh"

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

source "$here/wine.sh"

source "$here/no-display.sh"
source "$here/application.sh"
source "$here/no-opengl.sh"
source "$here/live-audio.sh"
source "$here/installer.sh"

echo
if [ "$failures" -eq 0 ]; then
    echo "windows: all checks passed"
else
    echo "windows: $failures check(s) failed"
    exit 1
fi
