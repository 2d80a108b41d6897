#!/usr/bin/env bash
# Installs what is missing, builds everything the README uses (the application, delvox-render,
# the VST3 and LV2 plug-ins, the presets: all default targets) and starts the application; further
# arguments go to the application. With --build-only as first argument it builds and stops there (no display
# needed). Nothing is compiled, linked or configured again when nothing has changed.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build_only=""
if [ "${1:-}" = "--build-only" ]; then
    build_only=1
    shift
fi

# Prints why the application could not open its window here, or nothing. A Wayland session
# without DISPLAY is left to the application, which then tries XWayland's default display.
display_problem() {
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "neither DISPLAY nor WAYLAND_DISPLAY is set"
    elif [ -n "${DISPLAY:-}" ] && command -v xdpyinfo > /dev/null && ! timeout 10 xdpyinfo > /dev/null 2>&1; then
        echo "the X server at $DISPLAY does not answer"
    fi
}

if [ -z "$build_only" ]; then
    problem="$(display_problem)"
    if [ -n "$problem" ]; then
        echo "run.sh: no display ($problem): Delvox needs one for its window; delvox-render processes audio files without one (see README.md)." >&2
        exit 1
    fi
fi

"$root/scripts/install-deps.sh"
configure_main
cmake --build "$main_build" -j "$jobs"
[ -z "$build_only" ] || exit 0
exec "$main_build/Delvox_artefacts/Release/Standalone/Delvox" "$@"
