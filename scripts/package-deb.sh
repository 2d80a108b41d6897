#!/usr/bin/env bash
# Builds the Debian package build-deb/delvox_1.0-1_amd64.deb from the package build (see
# configure_package in scripts/common.sh), packed by CPack (Depends from dpkg-shlibdeps), then
# checked by lintian. It installs on Debian 12 and 13 alike: docs/packaging.md.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build_package "$@"
pack_deb "$package_build"
