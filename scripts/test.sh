#!/usr/bin/env bash
# Installs what is missing, checks the sources' formatting (scripts/check-format.sh), builds
# everything (warnings in our own code are errors) and runs every test: the main build's CTest suite
# (unit, application, LV2 and render tests) under a virtual display, then the sanitizer builds:
# the state fuzzer (AddressSanitizer + UndefinedBehaviorSanitizer) and the concurrency test
# (ThreadSanitizer).
#   FUZZ_SECONDS=600 scripts/test.sh    # fuzz longer
#   SKIP_SANITIZERS=1 scripts/test.sh   # only the main build
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"

build="$main_build"
configure_main
cmake --build "$build" -j "$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure --timeout 900

if [ -z "${SKIP_SANITIZERS:-}" ]; then
    "$root/scripts/sanitizers.sh"
fi

[ -n "${SKIP_DEB:-}" ] || "$root/tests/deb/run.sh"

[ -n "${SKIP_WINDOWS:-}" ] || "$root/tests/windows/run.sh"
