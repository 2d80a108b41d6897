#!/usr/bin/env bash
# The sanitizer builds, each a configuration of its own compiled with clang:
#   asan: AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer included): the state fuzzer
#         for FUZZ_SECONDS (60 by default) from its seed corpus, then the editor and state tests.
#   tsan: ThreadSanitizer: the concurrency test.
#   FUZZ_SECONDS=3600 scripts/sanitizers.sh asan    # fuzz for an hour
set -euo pipefail
source "$(dirname "$0")/common.sh"

which="${1:-all}"
common=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
        "-DDELVOX_FORMATS=Standalone" -DDELVOX_BUILD_BENCHMARKS=OFF -DDELVOX_BUILD_TOOLS=OFF)

run_asan() {
    local dir="$root/build-asan" flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    mkdir -p "$dir"
    configure "$dir" "${common[@]}" -DDELVOX_FUZZ=ON \
        "-DCMAKE_C_FLAGS=$flags -fsanitize=fuzzer-no-link" "-DCMAKE_CXX_FLAGS=$flags -fsanitize=fuzzer-no-link" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
    cmake --build "$dir" --target delvox_state_fuzzer delvox_tests -j "$jobs"

    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    local corpus="$dir/fuzz-corpus"
    mkdir -p "$corpus"
    echo "Fuzzing the state loader for ${FUZZ_SECONDS:-60} s"
    "$dir/tests/delvox_state_fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=4096 -timeout=10 -malloc_limit_mb=64 -rss_limit_mb=2048 -dict="$root/tests/fuzz/state.dict" \
        -print_final_stats=1 "$corpus" "$root/tests/fuzz/corpus" 2>&1 | tail -n 25
    xvfb-run -a -s "-screen 0 1024x768x24" "$dir/tests/delvox_tests" --gtest_filter='Editor*:State*:Link*:HostInterface*:Assets*:Knob*:SettingsFile*'
}

run_tsan() {
    local dir="$root/build-tsan" flags="-fsanitize=thread -fno-omit-frame-pointer"
    mkdir -p "$dir"
    configure "$dir" "${common[@]}" "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread"
    cmake --build "$dir" --target delvox_tests -j "$jobs"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        xvfb-run -a -s "-screen 0 1024x768x24" "$dir/tests/delvox_tests" --gtest_filter='Concurrency*'
}

case "$which" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    all) run_asan; run_tsan ;;
    *) echo "usage: $0 [asan|tsan|all]"; exit 2 ;;
esac
