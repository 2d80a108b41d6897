#!/usr/bin/env bash
# Without a display to reach, the application and scripts/run.sh end with exit status 1 and one
# line that names the problem and delvox-render, instead of crashing.
#   no_display_test.sh APPLICATION RUN_SH
set -euo pipefail
app="$1" run="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

# A display number that no X server serves: neither its socket nor its lock file exists.
dead_display=""
for n in $(shuf -i 500-999); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        dead_display=":$n"
        break
    fi
done

failures=0

# expect LABEL TEXT COMMAND...: COMMAND ends with status 1 and prints one line that holds TEXT and
# names delvox-render.
expect() {
    local label="$1" text="$2" status=0
    shift 2
    timeout 60 "$@" > "$work/out" 2>&1 || status=$?
    if [ "$status" -eq 1 ] && [ "$(wc -l < "$work/out")" -eq 1 ] && grep -qF -- "$text" "$work/out" \
        && grep -qF "delvox-render" "$work/out"; then
        echo "ok    $label: $(cat "$work/out")"
    else
        echo "FAIL  $label: exit status $status (expected 1, one line with \"$text\" and delvox-render):"
        sed 's/^/      /' "$work/out"
        failures=$((failures + 1))
    fi
}

expect "application, no DISPLAY or WAYLAND_DISPLAY" "neither DISPLAY nor WAYLAND_DISPLAY is set" \
    env -u DISPLAY -u WAYLAND_DISPLAY "$app"
expect "application, DISPLAY=$dead_display without an X server" "X server at $dead_display does not answer" \
    env -u WAYLAND_DISPLAY DISPLAY="$dead_display" "$app"
expect "run.sh, no DISPLAY or WAYLAND_DISPLAY" "neither DISPLAY nor WAYLAND_DISPLAY is set" \
    env -u DISPLAY -u WAYLAND_DISPLAY "$run"
expect "run.sh, DISPLAY=$dead_display without an X server" "X server at $dead_display does not answer" \
    env -u WAYLAND_DISPLAY DISPLAY="$dead_display" "$run"

[ "$failures" -eq 0 ] || exit 1
