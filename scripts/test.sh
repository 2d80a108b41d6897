#!/usr/bin/env bash
# Installs what is missing, checks the sources' formatting (scripts/check-format.sh), builds
# everything (warnings in our own code are errors) and runs every test: the main build's CTest suite
# (unit, application, LV2 and render tests) under a virtual display, then the sanitizer builds:
# the state fuzzer (AddressSanitizer + UndefinedBehaviorSanitizer) and the concurrency test
# (ThreadSanitizer).
#   FUZZ_SECONDS=600 scripts/test.sh    # fuzz longer
#   SKIP_SANITIZERS=1 scripts/test.sh   # only the main build (SKIP_DEB, SKIP_ARM64,
#                                       # SKIP_WINDOWS and SKIP_WEB leave out the later steps)
#   scripts/test.sh --fast              # the fast tier only: builds what it needs and runs
#                                       # `ctest -L fast` (docs/testing.md)
set -euo pipefail
source "$(dirname "$0")/common.sh"

fast=
case "${1:-}" in
    --fast) fast=1 ;;
    "") ;;
    *)
        echo "usage: $0 [--fast]" >&2
        exit 2
        ;;
esac

"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"

build="$main_build"
configure_main
display=(xvfb-run -a -s "-screen 0 1280x1024x24")

if [ -n "$fast" ]; then
    cmake --build "$build" -j "$jobs" --target delvox_tests delvox_realtime_tests delvox_render_tests delvox_man_pages
    "${display[@]}" ctest --test-dir "$build" -L fast -j "$jobs" --output-on-failure --timeout 900
    exit 0
fi

cmake --build "$build" -j "$jobs"
"${display[@]}" ctest --test-dir "$build" --output-on-failure --timeout 900

if [ -z "${SKIP_SANITIZERS:-}" ]; then
    "$root/scripts/sanitizers.sh"
fi

[ -n "${SKIP_DEB:-}" ] || "$root/tests/deb/run.sh"

[ -n "${SKIP_ARM64:-}" ] || "$root/tests/arm64/run.sh"

[ -n "${SKIP_WINDOWS:-}" ] || "$root/tests/windows/run.sh"

[ -n "${SKIP_WEB:-}" ] || "$root/tests/web/run.sh"
