#!/usr/bin/env bash
# Renews docs/screenshot.png: the application's window under a virtual display, with a stored
# state of drive 3, output -6.5 dB, link off (the end-to-end application test takes it), and
# docs/screenshot-200.png: the window at 200 % with the drive's read-out showing (the zoom test).
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/install-deps.sh"
configure_main
cmake --build "$main_build" --target Delvox_Standalone delvox_settings_tool -j "$jobs"
SCREENSHOT="$root/docs/screenshot.png" "$root/tests/scripts/app_test.sh" \
    "$main_build/Delvox_artefacts/Release/Standalone/Delvox" "$main_build/tests/delvox_settings_tool"
SCREENSHOT="$root/docs/screenshot-200.png" "$root/tests/scripts/zoom_test.sh" \
    "$main_build/Delvox_artefacts/Release/Standalone/Delvox" "$main_build/tests/delvox_settings_tool"
