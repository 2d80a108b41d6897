#!/usr/bin/env bash
# Builds Delvox for the web (scripts/build-web.sh) and checks it against the main build's
# delvox-render, with nothing from the network:
#   1. tests/web/libm_grid.sh: every C library result the WebAssembly module uses is glibc's, on
#      the parameter grid;
#   2. tests/web/same_bytes.mjs: the Node API renders the ARM test's cases (and two more) with the
#      bytes of delvox-render --raw, and the AudioWorklet in an OfflineAudioContext in headless
#      Chromium does too, in its blocks of 128 frames, reporting a latency of 6;
#   3. tests/web/glides.mjs: with parameters moving while it plays (glides, the link, the bypass),
#      WebAssembly gives the bytes of the module's C interface built for x86-64 on the main
#      build's engine library;
#   4. tests/web/realtime.mjs: nothing on the audio thread allocates: no call into the module's
#      allocator (counted in a variant linked by tests/web/counting.sh) while every parameter moves
#      and the bypass toggles, in blocks of 128 and 1; the memory never grows; the worklet's process
#      makes no JavaScript object over a long render, in Node and in Chromium's AudioWorklet;
#   5. tests/web/api.mjs: the Node API and the state reader refuse bad input with its reason or make
#      it harmless;
#   6. tests/web/page_and_module.mjs: the tables are the desktop's (delvox-render --list-params and
#      --list-presets); the Web Audio Module in the SDK's host (descriptor, the six parameters,
#      compensation delay 6, a desktop state loaded and saved again as the same bytes, a state of
#      the module loaded by delvox-render, the GUI element); the page (the panel at 100 % and 200 %,
#      its keys and link switch, the preset menu, an offline render of a chosen file downloaded with
#      the bytes of delvox-render --raw, the link's hand-set output, the bypass, the microphone
#      muted until unmuted, delvox.html opened from the folder, a screenshot into
#      build-web/screenshot.png); the npm
#      tarball installed offline into an empty folder renders as the build does, and its TypeScript
#      types check a program that uses it.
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
part=$SECONDS
# On the main build's engine library, as the desktop programs link it.
[ -e "$main_build/libdelvox_engine.a" ] || cmake --build "$main_build" -j "$jobs" --target delvox_engine
(cd "$root" && g++ -std=c++17 -O2 -ffp-contract=off -I. -I"$web_build/src" tests/web/scenario_native.cpp \
    web/wasm/delvox_web.cpp "$main_build/libdelvox_engine.a" -o "$web_build/obj/scenario_native")
"$root/tests/support/as-user.sh" node "$root/tests/web/glides.mjs" "$web_build/obj/scenario_native" "$web_build/dist"
echo "web: parameters moving ($(seconds "$part"))"

part=$SECONDS
"$root/tests/web/counting.sh" "$web_build"
"$root/tests/support/as-user.sh" node --expose-gc --min-semi-space-size=64 --max-semi-space-size=64 \
    "$root/tests/web/realtime.mjs" "$web_build"
echo "web: nothing allocates on the audio thread ($(seconds "$part"))"

part=$SECONDS
"$root/tests/support/as-user.sh" node "$root/tests/web/api.mjs" "$web_build/dist" > /dev/null
echo "web: bad input ($(seconds "$part"))"

part=$SECONDS
"$root/tests/support/as-user.sh" --own "$web_build"
"$root/tests/support/as-user.sh" node "$root/tests/web/page_and_module.mjs" "$render" "$web_build"
echo "web: the module, the page and the package ($(seconds "$part"))"
echo "web: all passed ($(seconds "$started"))"
