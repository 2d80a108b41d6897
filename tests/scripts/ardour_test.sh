#!/usr/bin/env bash
# The LV2 plug-in in Debian's Ardour 7, headless (ardour7-lua on its dummy back-end, a new HOME;
# the session is made by ardour_session.lua and each snapshot exported by ardour7-export):
# - Ardour lists Delvox and Delvox Mono as distortion plug-ins with their audio ports and every
#   factory preset, and both report 6 samples of latency once inserted;
# - PRE_GAIN automated in steps on a stereo track: away from the steps the export is
#   delvox-render's output at each step's drive within 1e-6, aligned with the input (Ardour
#   compensates the latency), and at least 1e-2 away from the other steps' drives;
# - Ardour's bypass, which writes 0 to the lv2:enabled port and keeps the plug-in running, and the
#   plug-in at mix 0 (both at drive 11) export the input sample for sample.
set -euo pipefail
render="$1" wavdiff="$2" bundle_parent="$(cd "$3" && pwd)" uri="$4"
source "$(dirname "$0")/lv2_session.sh"
# LV2's own bundles name the plug-in classes.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    LV2_PATH="$bundle_parent:/usr/lib/lv2"
mkdir -p "$HOME"
start="$(date +%s.%N)"

# Three steps of 1.5 s each.
rate=48000 segment=72000 drives=(2 9 5)
frames=$((segment * ${#drives[@]}))
sox -R -n -r "$rate" -c 2 -b 32 -e floating-point "$work/in.wav" synth "${frames}s" pinknoise vol 0.5
sox "$work/in.wav" "$work/left.wav" remix 1
sox "$work/in.wav" "$work/right.wav" remix 2

ardour7-lua "$(dirname "$0")/ardour_session.lua" "$work/session" "$uri" "$work/left.wav" "$work/right.wav" \
    "$frames" "$segment" "${drives[@]}" > "$work/ardour-lua.log" 2>&1 || fail "ardour7-lua did not make the session"
presets="$("$render" --list-presets | grep -cv '^ ')"
[ "$presets" -ge 8 ] || fail "cannot read delvox-render's presets"
expected=(
    "listed: Delvox | $uri | Distortion Plugin | 2 in 2 out | $presets presets"
    "listed: Delvox Mono | $uri-mono | Distortion Plugin | 1 in 1 out | $presets presets"
    "inserted: Delvox Mono | 12 ports | latency 6"
    "inserted: Delvox | 14 ports | latency 6"
    "bypassed: enabled = 0, plug-in running"
)
for line in "${expected[@]}"; do
    grep -Fxq "$line" "$work/ardour-lua.log" || fail "Ardour did not report '$line'"
done

for snapshot in automation bypassed mix0; do
    ardour7-export -b float -o "$work/$snapshot.wav" "$work/session" "$snapshot" > "$work/export-$snapshot.log" 2>&1 \
        || fail "ardour7-export $snapshot"
done
for snapshot in bypassed mix0; do
    comparison="$("$wavdiff" "$work/in.wav" "$work/$snapshot.wav")" || fail "$snapshot: not the input: $comparison"
done

# difference A B FROM FRAMES: the peak of A - B over those frames in dBFS (-inf where they are equal).
difference() {
    sox -D -m -v 1 "$1" -v -1 "$2" -n trim "$3s" "$4s" stats 2>&1 | awk '$1 == "Pk" && $2 == "lev" { print $4 }'
}
# below DB LIMIT: DB is at most LIMIT (either a number or -inf).
below() { awk -v db="$1" -v limit="$2" 'function n(x) { return x == "-inf" ? -1e9 : x + 0 } BEGIN { exit !(n(db) <= n(limit)) }'; }

for drive in "${drives[@]}"; do
    "$render" -q -f -p "PRE-GAIN=$drive" "$work/in.wav" "$work/render-$drive.wav"
done
# The first step from the start (the sound starts at its drive), the others from half a step after
# theirs (the gains glide over 0.1 s, then the filters settle); each to 50 ms before the next.
largest="-inf" smallest=0
for step in "${!drives[@]}"; do
    from=$((step * segment + (step > 0 ? segment / 2 : 0)))
    length=$(((step + 1) * segment - rate / 20 - from))
    for other in "${drives[@]}"; do
        db="$(difference "$work/automation.wav" "$work/render-$other.wav" "$from" "$length")"
        [ -n "$db" ] || fail "sox did not compare the export with delvox-render"
        if [ "$other" = "${drives[$step]}" ]; then
            below "$db" -120 || fail "PRE_GAIN step $((step + 1)) (drive $other): $db dB from delvox-render at frames $from +$length"
            below "$db" "$largest" || largest="$db"
        else
            ! below "$db" -40 || fail "PRE_GAIN step $((step + 1)) (drive ${drives[$step]}) sounds as drive $other ($db dB)"
            below "$smallest" "$db" || smallest="$db"
        fi
    done
done
seconds="$(awk -v start="$start" -v end="$(date +%s.%N)" 'BEGIN { printf "%.1f", end - start }')"
echo "Ardour $(dpkg-query -W -f='${Version}' ardour 2> /dev/null || true): both plug-ins listed, latency 6;" \
    "PRE_GAIN automated in ${#drives[@]} steps (${drives[*]}): largest difference from delvox-render $largest dB away" \
    "from the steps, the other drives' $smallest dB or more away; bypassed and mix 0: the input sample for sample; $seconds s"
