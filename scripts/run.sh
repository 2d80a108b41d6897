#!/usr/bin/env bash
# Installs what is missing, builds the Delvox application and starts it.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/install-deps.sh"
mkdir -p "$root/build"
configure "$root/build"
cmake --build "$root/build" --target Delvox_Standalone -j "$jobs"
exec "$root/build/Delvox_artefacts/Release/Standalone/Delvox" "$@"
