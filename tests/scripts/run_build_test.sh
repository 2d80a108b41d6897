#!/usr/bin/env bash
# scripts/run.sh's build step on this build folder, twice, with CMake's own re-run in between (what
# an edited CMake file sets off): the second run configures, compiles and links nothing.
# A build folder that scripts/common.sh did not configure is left alone (exit 77: skipped).
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/common.sh"

if [ "$(cat "$build/delvox-configure-args" 2> /dev/null)" != "$(configure_args "$build" "${main_options[@]}")" ]; then
    echo "skipped: $build was not configured by scripts/common.sh's configure_main"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

build_step() {
    local log="$1" start=$SECONDS
    DELVOX_BUILD_DIR="$build" "$root/scripts/run.sh" --build-only > "$log" 2>&1 || { cat "$log"; fail "run.sh --build-only"; }
    echo "run.sh --build-only: $((SECONDS - start)) s, last line: $(tail -n 1 "$log")"
}

build_step "$work/first.log"

cmake "$build" > "$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "cmake $build"; }
echo "CMake re-run on $build"

cache_before="$(stat -c %Y "$build/CMakeCache.txt")"
build_step "$work/second.log"
cat "$work/second.log"
grep -qx "ninja: no work to do." "$work/second.log" || fail "the second build step did work"
[ "$(stat -c %Y "$build/CMakeCache.txt")" = "$cache_before" ] || fail "the second build step configured again"
echo "ok: the second build step did no work"
