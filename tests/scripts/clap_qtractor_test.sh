#!/usr/bin/env bash
# Debian's Qtractor scans the built Delvox.clap with its own scanner, as it does at its start (one
# "CLAP:FILE" line on standard input; one line a plug-in back: type, name, audio ins:outs, MIDI
# ins:outs, parameter ins:outs, EXT for an editor, RT for real-time, file, index, a hash). No
# display is needed; it runs as an unprivileged user.
set -euo pipefail
scanner="$1" module="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
as_user="$(dirname "$0")/../support/as-user.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
"$as_user" --own "$work"
echo "CLAP:$module" | HOME="$work" "$as_user" "$scanner" > "$work/scan.txt" 2> "$work/scan.log" \
    || { cat "$work/scan.log"; echo "FAIL: the scanner failed"; exit 1; }
for expected in "CLAP|Delvox|2:2|0:0|7:0|EXT,RT|$module|0|" "CLAP|Delvox Mono|1:1|0:0|7:0|EXT,RT|$module|1|"; do
    grep -Fq "$expected" "$work/scan.txt" || { cat "$work/scan.txt" "$work/scan.log"; echo "FAIL: no line '$expected'"; exit 1; }
done
[ "$(grep -c '^CLAP|' "$work/scan.txt")" = 2 ] || { cat "$work/scan.txt"; echo "FAIL: other plug-ins than two"; exit 1; }
echo "qtractor_plugin_scan: Delvox (2:2) and Delvox Mono (1:1), 7 parameters each, with an editor, real-time"
