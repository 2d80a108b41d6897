#!/usr/bin/env bash
# Cross-builds Delvox for 64-bit Windows with Debian's mingw-w64: Delvox.exe and the Delvox.vst3
# bundle, in build-win/. Installs what is missing first (with sudo when not root), including a
# deb-src entry for the configured Debian mirror: libpng and libjpeg-turbo are built from Debian's
# source packages. Extra arguments are more targets to build (scripts/test-windows.sh names the
# test programs).
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="${DELVOX_WINDOWS_BUILD_DIR:-$root/build-win}"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=(
    cmake ninja-build ccache dpkg-dev
    juce-modules-source juce-tools googletest
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

# apt-get source needs the source index of the release in use, signed like its binary one: the
# entry is a copy of the binary entry's stanza (or line) with the type changed.
need_update=""
[ ${#missing[@]} -eq 0 ] || need_update=1

add_deb_src() {
    local codename targets entry file line
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    targets="$(apt-get indextargets --format '$(TARGET_OF) $(RELEASE) $(COMPONENT) $(SOURCESENTRY)')"
    awk -v release="$codename" '$1 == "deb-src" && $2 == release && $3 == "main" { found = 1 } END { exit ! found }' \
        <<< "$targets" && return
    entry="$(awk -v release="$codename" '$1 == "deb" && $2 == release && $3 == "main" { print $4; exit }' <<< "$targets")"
    [ -n "$entry" ] || { echo "build-windows.sh: no Debian '$codename main' entry in the apt sources" >&2; exit 1; }
    file="${entry%:*}"
    line="${entry##*:}"
    echo "Adding a deb-src entry for $codename (from $file)"
    case "$file" in
        *.sources)
            awk -v n="$line" 'BEGIN { RS = ""; ORS = "\n" } NR == n' "$file" \
                | sed 's/^Types:.*/Types: deb-src/' \
                | $sudo tee /etc/apt/sources.list.d/delvox-deb-src.sources > /dev/null ;;
        *)
            sed -n "${line}p" "$file" | sed 's/^deb\([[:space:]]\)/deb-src\1/' \
                | $sudo tee /etc/apt/sources.list.d/delvox-deb-src.list > /dev/null ;;
    esac
    need_update=1
}

add_deb_src
[ -z "$need_update" ] || $sudo apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

juce_dir="$(ls -d /usr/lib/*/cmake/JUCE-7.0.5 | head -n 1)"

echo "Configuring $build"
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64.cmake" \
    -DJUCE_DIR="$juce_dir" \
    -DDELVOX_FORMATS="Standalone;VST3" \
    -DDELVOX_BUILD_TESTS=ON -DDELVOX_BUILD_BENCHMARKS=OFF -DDELVOX_BUILD_TOOLS=OFF \
    > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }

# host-tools/ holds the stand-in for Windows' attrib that JUCE's VST3 step calls (cmake/Windows.cmake).
PATH="$build/host-tools:$PATH" cmake --build "$build" --target Delvox_Standalone Delvox_VST3 "$@" -j "$jobs"

echo "Built:"
echo "  $build/Delvox_artefacts/Release/Standalone/Delvox.exe"
echo "  $build/Delvox_artefacts/Release/VST3/Delvox.vst3"
