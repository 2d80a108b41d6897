#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Delvox need; only the missing
# ones, with sudo when not root.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ make pkg-config ccache
    juce-modules-source juce-tools
    libasound2-dev libfreetype-dev libcurl4-gnutls-dev libgl-dev libgtk-3-dev libwebkit2gtk-4.0-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev lv2-dev
    libjack-jackd2-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth xdotool x11-utils imagemagick
    sox libsndfile1-dev liblilv-dev jackd2
    # artwork
    librsvg2-bin fonts-dejavu-core fonts-bebas-neue
)

# One query for all of them: the start command runs this every time.
installed=" $(dpkg-query -W -f='${Package}:${Status} ' "${packages[@]}" 2> /dev/null || true) "
missing=()
for package in "${packages[@]}"; do
    [[ "$installed" == *" $package:install ok installed "* ]] || missing+=("$package")
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
