#!/bin/sh
# Portvane with the four ROI scaler models polling (simulated converters
# that answer after the 38400 baud wire time): the daemon's share of one
# core and its resident and private memory, then the cost of one status poll
# against its wire time (roiscaler_poll_bench). Builds a Release tree first;
# measures in a private network namespace (the store's fixed ports) when one
# can be made. Exits non-zero when a step fails.
#
# Environment: BUILD_DIR (default build-bench), SECONDS_MEASURED (default 30),
# BENCH_SMOKE=1: one short run of each step (3 s measured, one model's poll
# benchmark) that checks the steps run, not their figures.
#
# "four_scalers.sh --measure" measures BUILD_DIR as it is, without building
# (run it in a network namespace of its own); POLL=0 leaves the poll
# benchmark out.
set -eu
SELF=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
cd "$(dirname "$SELF")/../.."
BUILD=${BUILD_DIR:-build-bench}
SMOKE=${BENCH_SMOKE:-0}
if [ "$SMOKE" = 1 ]; then
    MEASURED=${SECONDS_MEASURED:-3}
    SETTLE=1
else
    MEASURED=${SECONDS_MEASURED:-30}
    SETTLE=5
fi
export BUILD MEASURED SETTLE SMOKE

fail() {
    echo "four_scalers: $*" >&2
    exit 1
}
# shellcheck source=bench/common/benchrig.sh
. bench/common/benchrig.sh

measure() {
    BIN=$(cd "$BUILD/bin" && pwd)
    TMP=$(mktemp -d)
    PIDS=""
    cleanup() {
        for pid in $PIDS; do
            kill -TERM "$pid" 2>/dev/null || true
        done
        for pid in $PIDS; do
            wait "$pid" 2>/dev/null || true
        done
        rm -rf "$TMP"
    }
    trap cleanup EXIT
    trap 'exit 1' INT TERM

    start_store "$BIN" "$TMP"
    start_scalers "$BIN" "$TMP"
    PORTVANE_SERIAL_PORTS="$PORTS" "$BIN/Portvane" >"$TMP/portvane.log" 2>&1 &
    DAEMON=$!
    PIDS="$DAEMON $PIDS"
    i=0
    until "$BIN/tovik-storedump" 2>/dev/null | grep -q '^eParamID_DeviceCount=4'; do
        i=$((i + 1)); [ $i -lt 300 ] || { cat "$TMP/portvane.log" >&2; fail "the four scalers were not bound"; }
        sleep 0.1
    done
    sleep "$SETTLE"
    ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$DAEMON/stat"; }
    # The run time of its threads, in ns (finer than the ticks).
    ran() { cat /proc/"$DAEMON"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f", sum }'; }
    HZ=$(getconf CLK_TCK)
    BEFORE=$(ticks)
    RAN_BEFORE=$(ran)
    sleep "$MEASURED"
    AFTER=$(ticks)
    RAN_AFTER=$(ran)
    kill -0 "$DAEMON" 2>/dev/null || fail "Portvane ended while measured"
    "$BIN/tovik-storedump" | grep -q '^eParamID_DeviceCount=4' || fail "a scaler was lost while measured"
    RSS=$(awk '/^VmRSS:/ { print $2 }' "/proc/$DAEMON/status")
    PRIVATE=$(awk '/^Private_(Clean|Dirty):/ { sum += $2 } END { print sum }' "/proc/$DAEMON/smaps_rollup")
    awk -v b="$BEFORE" -v a="$AFTER" -v hz="$HZ" -v s="$MEASURED" -v rss="$RSS" -v priv="$PRIVATE" \
        -v rb="$RAN_BEFORE" -v ra="$RAN_AFTER" 'BEGIN {
        printf "Portvane, four polling scalers, %d s: %.2f%% of one core (%.3f%% by the run time of its threads);", s,
               100 * (a - b) / (hz * s), (ra - rb) / (1e7 * s)
        printf " resident %d KiB, private %d KiB\n", rss, priv }'

    if [ "${POLL:-1}" = 0 ]; then
        :
    elif [ "$SMOKE" = 1 ]; then
        "$BIN/roiscaler_poll_bench" --benchmark_counters_tabular=true --benchmark_min_time=0.05 \
            --benchmark_filter='/14$|/14/'
    else
        "$BIN/roiscaler_poll_bench" --benchmark_counters_tabular=true
    fi
}

if [ "${1:-}" = "--measure" ]; then
    measure
    exit 0
fi

JOBS=$(nproc 2>/dev/null || echo 2)
[ "$JOBS" -gt 4 ] && JOBS=4
# NO_BUILD=1: the tree is built already (bench/run-all.sh --smoke).
if [ "${NO_BUILD:-0}" != 1 ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BENCH=ON \
        -DTOVIK_TESTS="${TOVIK_TESTS:-OFF}" >/dev/null ||
        fail "cmake failed"
    cmake --build "$BUILD" -j "$JOBS" --target Portvane tovik-configstore tovik-convsim tovik-storedump \
        roiscaler_poll_bench >/dev/null || fail "the build failed"
fi
if unshare -n true 2>/dev/null; then
    exec unshare -n sh -c 'ip link set lo up 2>/dev/null || ifconfig lo up 2>/dev/null; exec sh "$0" --measure' "$SELF"
fi
echo "four_scalers: no private network namespace; measuring on this host's loopback" >&2
sh "$SELF" --measure
