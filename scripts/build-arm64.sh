#!/usr/bin/env bash
# Cross-builds Delvox for 64-bit ARM Linux (aarch64) with Debian's cross compiler, in build-arm64/:
# the application, the VST3, LV2 and CLAP plug-ins, delvox-render and the test programs, configured as
# the Debian package is (for /usr, the codecs linked statically, stripped), then packs
# build-arm64/delvox_1.0-1_arm64.deb and checks it with lintian. What is missing is installed
# first (scripts/install-deps.sh --arm64). The factory presets are made by the main build, which
# runs the program that writes them; the build runs its own Turtle writer under qemu-user.
# The programs run on this machine under qemu-user too: `qemu-aarch64-static build-arm64/tools/delvox-render`.
# Extra arguments are more cmake options.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="$arm64_build"

"$root/scripts/install-deps.sh" --arm64

echo "Making the factory presets in $main_build"
configure_main
cmake --build "$main_build" --target delvox_presets -j "$jobs" > /dev/null

echo "Configuring $build"
# Debian's JUCE is one source tree for every architecture; its CMake files are in the native
# package's folder, and juceaide is a program of this machine.
juce_dir="$(ls -d /usr/lib/*/cmake/JUCE-7.0.5 | head -n 1)"
configure "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" -DJUCE_DIR="$juce_dir" \
    -DDELVOX_PRESET_FILES="$main_build/presets" "${package_options[@]}" \
    -DDELVOX_WERROR=ON -DDELVOX_BUILD_BENCHMARKS=OFF "$@"
cmake --build "$build" -j "$jobs"

package="$(pack_deb "$build")"
echo "Built, for aarch64:"
echo "  $build/Delvox_artefacts/Release/Standalone/Delvox"
echo "  $build/Delvox_artefacts/Release/VST3/Delvox.vst3"
echo "  $build/Delvox_artefacts/Release/LV2/Delvox.lv2"
echo "  $build/Delvox_artefacts/Release/CLAP/Delvox.clap"
echo "  $build/tools/delvox-render"
echo "$package"
