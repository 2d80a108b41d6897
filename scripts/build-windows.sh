#!/usr/bin/env bash
# Cross-builds Delvox for 64-bit Windows with Debian's mingw-w64: Delvox.exe, the Delvox.vst3
# bundle and Delvox.clap, in build-win/. What is missing is installed first by scripts/install-deps.sh --windows,
# which also fetches the Debian sources of libpng and libjpeg-turbo that the build compiles.
# Extra arguments are more targets to build (tests/windows/run.sh names the test programs).
# The factory presets are made by the main (Linux) build, which runs the program that writes them.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="${DELVOX_WINDOWS_BUILD_DIR:-$root/build-win}"

"$root/scripts/install-deps.sh" --windows

juce_dir="$(ls -d /usr/lib/*/cmake/JUCE-7.0.5 | head -n 1)"

echo "Making the factory presets in $main_build"
configure_main
cmake --build "$main_build" --target delvox_presets -j "$jobs" > /dev/null

echo "Configuring $build"
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64.cmake" \
    -DJUCE_DIR="$juce_dir" -DDELVOX_DEB_SOURCE_DIR="$deb_src" -DDELVOX_PRESET_FILES="$main_build/presets" \
    -DDELVOX_FORMATS="Standalone;VST3;CLAP" \
    -DDELVOX_BUILD_TESTS=ON -DDELVOX_BUILD_BENCHMARKS=OFF -DDELVOX_BUILD_TOOLS=OFF \
    > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }

# host-tools/ holds the stand-in for Windows' attrib that JUCE's VST3 step calls (cmake/Windows.cmake).
PATH="$build/host-tools:$PATH" cmake --build "$build" --target Delvox_Standalone Delvox_VST3 Delvox_CLAP "$@" -j "$jobs"

echo "Built:"
echo "  $build/Delvox_artefacts/Release/Standalone/Delvox.exe"
echo "  $build/Delvox_artefacts/Release/VST3/Delvox.vst3"
echo "  $build/Delvox_artefacts/Release/CLAP/Delvox.clap"
