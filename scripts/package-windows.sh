#!/usr/bin/env bash
# Builds the Windows installer build-win/Delvox-1.0-win64-setup.exe, an x86-64 program: the
# Windows cross build (scripts/build-windows.sh) and its delvox_installer target, which packs
# Delvox.exe, the VST3 and Delvox.clap with NSIS (packaging/windows/delvox.nsi). Its last line is the
# installer's SHA-256 and path (tests/windows/run.sh tests that very file).
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="${DELVOX_WINDOWS_BUILD_DIR:-$root/build-win}"
"$root/scripts/build-windows.sh" delvox_installer
sha256sum "$build"/Delvox-*-win64-setup.exe
