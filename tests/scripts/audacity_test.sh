#!/usr/bin/env bash
# Debian's Audacity (LV2 but no VST3 in its build) at its first start, under a virtual display of
# the test's own and a new HOME: it scans the LV2 path, and its plug-in registry lists the stereo
# and the mono plug-in as valid and enabled, so both appear in its Effect menu. The time to the
# registry is printed; Audacity is then stopped.
set -euo pipefail
bundle_parent="$(cd "$1" && pwd)" uri="$2"
source "$(dirname "$0")/lv2_session.sh"
start_xvfb
export HOME="$work/home" LV2_PATH="$bundle_parent"
mkdir -p "$HOME"

registry="$HOME/.config/audacity/pluginregistry.cfg"
# entry URI: "Valid=V Enabled=E" of the registry's entry whose Path is URI; nothing while Audacity
# has not written it (it replaces the file as it writes, so it can vanish between two looks).
entry() {
    [ -f "$registry" ] || return 0
    awk -v path="Path=$1" '
        /^\[/ { if (found) exit; valid = enabled = "" }
        $0 == path { found = 1 }
        /^Valid=/ { valid = $0 }
        /^Enabled=/ { enabled = $0 }
        END { if (found) print valid, enabled }' "$registry" 2> /dev/null || true
}

# Audacity looks for LV2 bundles in its working folder too, and lilv crashes on some folders (a
# source tree): it starts in the empty HOME.
cd "$HOME"
start="$(date +%s.%N)"
audacity > "$work/audacity.log" 2>&1 &
audacity_pid=$!
started "$audacity_pid"
stereo="" mono=""
for _ in $(seq 300); do
    stereo="$(entry "$uri")" mono="$(entry "$uri-mono")"
    [ -n "$stereo" ] && [ -n "$mono" ] && break
    kill -0 "$audacity_pid" 2> /dev/null || fail "Audacity ended"
    sleep 0.1
done
seconds="$(awk -v start="$start" -v end="$(date +%s.%N)" 'BEGIN { printf "%.1f", end - start }')"
[ -n "$stereo" ] && [ -n "$mono" ] || fail "Audacity registered no Delvox within 30 s"
[ "$stereo" = "Valid=1 Enabled=1" ] || fail "Audacity's registry: $uri: $stereo"
[ "$mono" = "Valid=1 Enabled=1" ] || fail "Audacity's registry: $uri-mono: $mono"
echo "Audacity $(dpkg-query -W -f='${Version}' audacity 2> /dev/null || true) at its first start:" \
    "Delvox and Delvox Mono Valid=1 Enabled=1 in its registry after $seconds s"
