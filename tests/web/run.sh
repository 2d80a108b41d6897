#!/usr/bin/env bash
# Builds Delvox for the web (scripts/build-web.sh) and checks it against the main build's
# delvox-render, with nothing from the network:
#   1. tests/web/libm_grid.sh: every C library result the WebAssembly module uses is glibc's, on
#      the parameter grid;
#   2. tests/web/same_bytes.mjs: the Node API renders the ARM test's cases (and two more) with the
#      bytes of delvox-render --raw, and the AudioWorklet in an OfflineAudioContext in headless
#      Chromium does too, in its blocks of 128 frames, reporting a latency of 6.
# Prints the time each part took.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
started=$SECONDS
seconds() { echo "$((SECONDS - $1)) s"; }
web_build="${DELVOX_WEB_BUILD_DIR:-$root/build-web}"
render="$main_build/tools/delvox-render"
[ -x "$render" ] || cmake --build "$main_build" -j "$jobs" --target delvox-render

"$root/scripts/install-deps.sh" --web
"$root/scripts/build-web.sh"
echo "web: built ($(seconds "$started"))"

part=$SECONDS
"$root/tests/web/libm_grid.sh" "$web_build"
echo "web: the C library's results ($(seconds "$part"))"

part=$SECONDS
"$root/tests/support/as-user.sh" node "$root/tests/web/same_bytes.mjs" "$render" "$web_build/dist"
echo "web: same bytes ($(seconds "$part"))"
echo "web: all passed ($(seconds "$started"))"
