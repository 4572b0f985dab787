# Sourced by the scripts that run work beside busy processes
# (tests/stress-run.sh, scripts/stage-times.sh).
#
# start_busy N [SECONDS]: N busy loops in the background; with SECONDS each
# ends by itself after that long, should the caller be killed before it
# stops them. stop_busy ends those still running.
busy_pids=""
start_busy() {
    busy_left=$1
    while [ "$busy_left" -gt 0 ]; do
        if [ -n "${2:-}" ]; then
            timeout "$2" sh -c 'while :; do :; done' &
        else
            sh -c 'while :; do :; done' &
        fi
        busy_pids="$busy_pids $!"
        busy_left=$((busy_left - 1))
    done
}
stop_busy() {
    for pid in $busy_pids; do
        kill "$pid" 2>/dev/null || true
    done
    busy_pids=""
}
