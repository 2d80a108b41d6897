#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Delvox need; only the missing
# ones, with sudo when not root. The builds themselves install nothing and change nothing outside
# their build folders.
#   --windows   also what the Windows cross build and its tests under Wine need, a deb-src entry
#               for the configured Debian release, and the libpng and libjpeg-turbo source
#               packages, unpacked into the source cache ($deb_src, see scripts/common.sh)
#   --arm64     also what the aarch64 cross build and its tests under qemu-user need: Debian's
#               cross compiler, qemu-user-static and the arm64 development packages (multiarch:
#               the arm64 architecture is added to dpkg when it is missing)
#   --web       also what the web build and its tests need: Debian's emscripten, chromium and tsc, and
#               the npm packages pinned in web/package-lock.json (npm ci, into web/node_modules)
set -euo pipefail
source "$(dirname "$0")/common.sh"

windows="" arm64="" web=""
for argument in "$@"; do
    case "$argument" in
        --windows) windows=1 ;;
        --arm64) arm64=1 ;;
        --web) web=1 ;;
        -h|--help) sed -n '2,12s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "usage: $0 [--windows] [--arm64] [--web]" >&2; exit 2 ;;
    esac
done

packages=(
    # build
    cmake ninja-build g++ make pkg-config ccache
    juce-modules-source juce-tools
    libasound2-dev libfreetype-dev libcurl4-gnutls-dev libgl-dev libgtk-3-dev libwebkit2gtk-4.0-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev lv2-dev
    pandoc libjack-jackd2-dev
    # the CLAP headers (in /usr/share/dpf/distrho/src/clap), which the CLAP plug-in compiles against
    dpf-source
    # Debian package and Linux archive; debootstrap makes the Debian 13 system they are tested in
    dpkg-dev file lintian xz-utils debootstrap
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format-14
    xvfb xauth xdotool x11-utils imagemagick
    sox time libsndfile1-dev liblilv-dev lilv-utils lv2file libsuil-dev
    jalv jackd2
    # GStreamer's lv2 element (in plugins-bad; audiobuffersplit too), its command-line tools, and
    # ecasound: the LV2 plug-in in the hosts Linux users run it in
    gstreamer1.0-plugins-bad gstreamer1.0-plugins-good gstreamer1.0-tools ecasound
    # the CLAP test host's editor test drags with XTest; Qtractor's scanner lists the CLAP plug-ins
    libxtst-dev qtractor
    # Audacity's first start with the LV2 plug-in (about 60 MB, 20 s to install)
    audacity
    # Ardour 7, whose headless tools (ardour7-lua, ardour7-export) run the LV2 plug-in in a
    # session (63 packages, about 200 MB installed, 10 s to install)
    ardour
    # artwork
    librsvg2-bin fonts-dejavu-core fonts-bebas-neue
)
windows_packages=(
    # cross build; GoogleTest compiled from source; apt-get source unpacks with dpkg-source
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev googletest dpkg-dev
    # tests under Wine; wrestool reads the icon and version resources
    wine wine64 icoutils
    # the installer
    nsis
)
# The aarch64 cross build links what the native build links, and its tests the same test
# libraries, in arm64 (about 135 packages, 25 s).
arm64_packages=(
    crossbuild-essential-arm64 qemu-user-static
    libasound2-dev:arm64 libfreetype-dev:arm64 libjack-jackd2-dev:arm64 lv2-dev:arm64
    libflac-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64 zlib1g-dev:arm64
    libgtest-dev:arm64 libgmock-dev:arm64 liblilv-dev:arm64 libsndfile1-dev:arm64
)
# The web build: emscripten 3.1.6 compiles the engine to WebAssembly (about 300 MB with LLVM and
# binaryen); the web tests run the worklet and the page in headless chromium, and check the npm
# package's TypeScript types with node-typescript's tsc.
web_packages=(emscripten chromium node-typescript)
# Built for Windows from Debian's sources (they have no mingw package).
windows_sources=(libpng1.6 libjpeg-turbo)

[ -z "$windows" ] || packages+=("${windows_packages[@]}")
[ -z "$arm64" ] || packages+=("${arm64_packages[@]}")
[ -z "$web" ] || packages+=("${web_packages[@]}")

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
need_update=""

# Packages of another architecture need it in dpkg's list, and then an index of it.
if [ -n "$arm64" ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding the arm64 architecture to dpkg"
    $sudo dpkg --add-architecture arm64
    need_update=1
fi

# One query for all of them: the start command runs this every time. A name without an
# architecture is installed for this machine's or for all; NAME:ARCH for that one.
installed=" $(dpkg-query -W -f='${Package}:${Architecture}:${Status} ' "${packages[@]}" 2> /dev/null || true) "
native="$(dpkg --print-architecture)"
missing=()
for package in "${packages[@]}"; do
    case "$package" in
        *:*) [[ "$installed" == *" $package:install ok installed "* ]] ;;
        *) [[ "$installed" == *" $package:$native:install ok installed "* || "$installed" == *" $package:all:install ok installed "* ]] ;;
    esac || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] || need_update=1

# apt-get source needs the source index of the release in use, signed like its binary one: the
# entry is a copy of the binary entry's stanza (or line) with the type changed.
add_deb_src() {
    local codename targets entry file line
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    targets="$(apt-get indextargets --format '$(TARGET_OF) $(RELEASE) $(COMPONENT) $(SOURCESENTRY)')"
    awk -v release="$codename" '$1 == "deb-src" && $2 == release && $3 == "main" { found = 1 } END { exit ! found }' \
        <<< "$targets" && return
    entry="$(awk -v release="$codename" '$1 == "deb" && $2 == release && $3 == "main" { print $4; exit }' <<< "$targets")"
    [ -n "$entry" ] || { echo "install-deps.sh: no Debian '$codename main' entry in the apt sources" >&2; exit 1; }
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

# Each source package unpacked once into $deb_src/PACKAGE/ (apt-get source: the upstream tree with
# Debian's patches applied); configuring the Windows build only reads it.
unpacked() { compgen -G "$deb_src/$1/*/CMakeLists.txt" > /dev/null; }

fetch_sources() {
    local package dir partial
    for package in "${windows_sources[@]}"; do
        dir="$deb_src/$package"
        unpacked "$package" && continue
        echo "Fetching the Debian source package $package into $dir"
        # Unpacked beside and renamed into place, so that a concurrent or broken fetch leaves no
        # half tree behind.
        mkdir -p "$deb_src"
        partial="$(mktemp -d "$deb_src/.$package.XXXXXX")"
        if ! (cd "$partial" && apt-get source -qq "$package" > source.log 2>&1); then
            cat "$partial/source.log" >&2
            rm -rf "$partial"
            exit 1
        fi
        rm "$partial/source.log"
        unpacked "$package" || rm -rf "$dir"
        mv -T "$partial" "$dir" 2> /dev/null || rm -rf "$partial"
        unpacked "$package" || { echo "install-deps.sh: apt-get source $package left no source tree in $dir" >&2; exit 1; }
    done
}

if [ -n "$windows" ]; then
    add_deb_src
    for package in "${windows_sources[@]}"; do
        unpacked "$package" || need_update=1
    done
fi
[ -z "$need_update" ] || $sudo apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
[ -z "$windows" ] || fetch_sources
# npm's cache keeps the packages, so a later npm ci needs no network.
if [ -n "$web" ] && [ ! -e "$root/web/node_modules/.package-lock.json" ]; then
    (cd "$root/web" && npm ci --prefer-offline --no-audit --no-fund)
fi
