#!/usr/bin/env bash
# The LV2 bundle's factory presets as a DAW sees them, through the suite's lilv host: every preset
# of the table (read from delvox-render --list-presets) is listed with its name as label and no
# other, and each one restored gives, sample for sample, the output of its values set by hand.
set -euo pipefail
render="$1" lv2host="$2" wavdiff="$3" bundle_parent="$4" uri="$5"
as_user="$(cd "$(dirname "$0")/../support" && pwd)/as-user.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$as_user" --own "$work"
export LV2_PATH="$bundle_parent"

"$as_user" "$render" --list-presets > "$work/table.txt"
# Names start a line and end at the two spaces before the description; values lines are indented.
grep -v '^ ' "$work/table.txt" | sed -E 's/  .*//' > "$work/names.txt"
grep '^ ' "$work/table.txt" | sed -E 's/^ +//; s/=on( |$)/=1\1/; s/=off( |$)/=0\1/' > "$work/values.txt"
[ "$(wc -l < "$work/names.txt")" -ge 8 ] && [ "$(wc -l < "$work/names.txt")" -eq "$(wc -l < "$work/values.txt")" ] \
    || { cat "$work/table.txt"; echo "FAIL: cannot read the preset table"; exit 1; }

"$as_user" "$lv2host" --presets "$uri" > "$work/listed.txt"
if ! diff <(sort "$work/names.txt") <(cut -f2 "$work/listed.txt" | sort); then
    echo "FAIL: the LV2 presets' labels (>) are not the table's names (<)"
    exit 1
fi

sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1 pinknoise vol 0.25

failed=0
while IFS= read -r name && IFS= read -r values <&3; do
    "$as_user" "$lv2host" -b 512 --preset "$name" -t "$uri" "$work/in.wav" "$work/preset.wav" 2> "$work/run.log" \
        || { cat "$work/run.log"; exit 1; }
    by_hand=()
    for value in $values; do by_hand+=(-p "$value"); done
    "$as_user" "$lv2host" -b 512 "${by_hand[@]}" -t "$uri" "$work/in.wav" "$work/by-hand.wav" 2> "$work/run.log" \
        || { cat "$work/run.log"; exit 1; }
    if comparison="$("$wavdiff" "$work/preset.wav" "$work/by-hand.wav")"; then
        echo "lv2 preset '$name' gives the output of $values"
    else
        echo "FAIL: lv2 preset '$name' against $values: $comparison"
        failed=1
    fi
done < "$work/names.txt" 3< "$work/values.txt"
exit "$failed"
