# Sourced by the live-audio tests: the stored state they play with, delvox-render's output for it
# ($render) and the loudest level of a recording ($compare).
live_state=(PRE-GAIN=4.5 POST-GAIN=-6 hi-cut=9000 low-cut=120 mix=70 link=0)

# live_render SIGNAL OUTPUT [delvox-render options]: SIGNAL through delvox-render --raw with
# live_state.
live_render() {
    local signal="$1" output="$2" setting args=()
    shift 2
    for setting in "${live_state[@]}"; do args+=(-p "$setting"); done
    "$render" -q --raw "$@" "${args[@]}" "$signal" "$output"
}

# live_loudest RECORDING: its loudest 250 ms window in dBFS; -200.00 is exact silence.
live_loudest() { "$compare" levels "$1" 250 | sort -k2 -g | tail -n 1 | cut -d' ' -f2; }
