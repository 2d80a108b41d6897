#!/usr/bin/env bash
# Builds the Debian package build-deb/delvox_1.0-1_amd64.deb from the package build (see
# configure_package in scripts/common.sh), packed by CPack (Depends from dpkg-shlibdeps), then
# checked by lintian. It installs on Debian 12 and 13 alike: docs/packaging.md.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build_package "$@"
build="$package_build"

rm -f "$build"/delvox_*.deb
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
package="$(ls "$build"/delvox_*.deb)"

# Kept warnings and why: see docs/packaging.md.
lintian --fail-on error --suppress-tags-from-file "$root/packaging/deb/lintian-kept" "$package"
echo "$package"
