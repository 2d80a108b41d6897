# Sourced by the LV2 host tests: a work folder, the processes they start (stopped at the end, also
# on failure), a virtual display and a JACK server of their own, and fail, which shows the logs.
# as_user runs a command as an unprivileged user when the suite runs as root (the JACK server runs
# so, for its clients to reach it).
work="$(mktemp -d)"
as_user="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/as-user.sh"
started_pids=()
cleanup() {
    for pid in "${started_pids[@]}"; do
        kill "$pid" 2> /dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do echo "--- $(basename "$log")"; tail -n 40 "$log"; done
    exit 1
}

# started PID: stopped at the end unless it has ended by then (newest first).
started() { started_pids=("$1" "${started_pids[@]}"); }

# start_xvfb [WIDTHxHEIGHT]: 1024x768 unless given.
start_xvfb() {
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
    started $!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
}

# A JACK server of this run's own, found by its name; clients must not start another one.
start_jack() {
    export JACK_DEFAULT_SERVER="delvox-lv2-$$-$RANDOM" JACK_NO_START_SERVER=1
    "$as_user" jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
    local jackd_pid=$!
    started "$jackd_pid"
    # jack_wait -w gives up at once when the server's socket is not there yet (a busy machine); -c
    # says whether it runs (and exits 0 either way).
    for _ in $(seq 100); do
        [ "$("$as_user" jack_wait -c 2> /dev/null)" = running ] && return 0
        kill -0 "$jackd_pid" 2> /dev/null || break
        sleep 0.1
    done
    fail "the JACK server did not start"
}

# wait_for PATTERN FILE PID: a line of FILE within 10 s, while PID runs.
wait_for() {
    for _ in $(seq 100); do
        grep -Eq "$1" "$2" && return 0
        kill -0 "$3" 2> /dev/null || fail "$(basename "$2" .log) ended"
        sleep 0.1
    done
    return 1
}
