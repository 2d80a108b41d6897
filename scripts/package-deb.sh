#!/usr/bin/env bash
# Builds the Debian package build-deb/delvox_1.0-1_amd64.deb: a Release build configured for /usr
# in build-deb/, packed by CPack (Depends from dpkg-shlibdeps), then checked by lintian.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/install-deps.sh"

build="$root/build-deb"
mkdir -p "$build"
# Stripped at link time (CPack strips only what install(TARGETS) installs), with full RELRO.
configure "$build" -DDELVOX_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr \
    -DDELVOX_BUILD_TESTS=OFF -DDELVOX_BUILD_BENCHMARKS=OFF \
    "-DCMAKE_EXE_LINKER_FLAGS=-s -Wl,-z,relro,-z,now" \
    "-DCMAKE_SHARED_LINKER_FLAGS=-s -Wl,-z,relro,-z,now" \
    "-DCMAKE_MODULE_LINKER_FLAGS=-s -Wl,-z,relro,-z,now" \
    "$@"
cmake --build "$build" -j "$jobs"

rm -f "$build"/delvox_*.deb
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
package="$(ls "$build"/delvox_*.deb)"

# Kept warnings and why: see docs/packaging.md.
lintian --fail-on error --suppress-tags-from-file "$root/packaging/deb/lintian-kept" "$package"
echo "$package"
