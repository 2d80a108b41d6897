# Sourced by the tests that render through LV2 hosts: compare NAME OURS REFERENCE prints whether a
# host's output is delvox-render's, sample for sample (with delvox_wavdiff, $wavdiff), and sets
# failed=1 when it is not.
failed=0
compare() {
    local name="$1" ours="$2" reference="$3" comparison
    if comparison="$("$wavdiff" "$reference" "$ours")"; then
        echo "$name: the same samples as delvox-render"
    else
        echo "FAIL: $name: $comparison"
        failed=1
    fi
}
