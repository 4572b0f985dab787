#!/bin/sh
# Portvane's user-space instructions, counted by callgrind (Ir: its own
# code's and its libraries', the kernel's not), and the build they come
# from:
#   - per acknowledged set: portvane_drag_bench's row "CfgInX 600 sets at
#     60/s" (a client drags the input region's X offset of a simulated
#     Hestra in slot 1 through Portvane at 60 sets a second, each waiting
#     for its acknowledgement; the converter, served by the benchmark,
#     answers after the 38400 baud wire time and gets the values as block
#     writes) against Portvane run under valgrind, twice: SHORT and LONG
#     sets (the benchmark's SETS). The difference of Portvane's instruction
#     totals over the difference of the sets, so that its start, the
#     converter's binding, the set before the drag, the timer's reread
#     after it and its stop cancel out; what stays is a set at that pace,
#     the converter's status polls in its sixtieth of a second included.
#   - idle, per second: Portvane with the four ROI scaler models polling
#     (tovik-convsim with the wire time, types 5, 14, 18 and 19, as
#     roiscaler/four_scalers.sh starts them), under valgrind, left alone
#     IDLE_SHORT and IDLE_LONG seconds once config 0 counts the four, then
#     stopped with SIGTERM; the difference of the totals over the
#     difference of the seconds.
#
#   bench/portvane/instructions.sh [BUILD [PORTVANE_BUILD]]
#
# BUILD (default ${BUILD_DIR:-build-bench}; configured here as a Release
# tree with TOVIK_BENCH=ON when it has no cache yet) runs the benchmark and
# gives the store and the simulated converters; PORTVANE_BUILD (default
# BUILD) holds the Portvane measured, so that the tree before a change can
# be measured with the benchmark of the change. The figures depend on
# Portvane's build: its optimization flags and whether it was a unity build
# are printed with them. NO_BUILD=1 measures the trees as they are;
# SHORT and LONG (default 60 and 600 sets), IDLE_SHORT and IDLE_LONG
# (default 5 and 25 s) set the runs. Installs valgrind when it is missing
# (a smoke run, BENCH_SMOKE=1, does not: it skips, and runs each part once,
# 3 sets and 1 s, without a figure). Runs in a network namespace of its
# own (root): the stores' ports are fixed. A full run takes about 2
# minutes, a smoke run half a minute.
# shellcheck disable=SC2317
set -eu
SELF=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
cd "$(dirname "$SELF")/../.."

fail() {
    echo "instructions: $*" >&2
    exit 1
}
# shellcheck source=bench/common/benchrig.sh
. bench/common/benchrig.sh

BUILD=${1:-${BUILD_DIR:-build-bench}}
PORTVANE_BUILD=${2:-$BUILD}
SMOKE=${BENCH_SMOKE:-0}
if [ "$SMOKE" = 1 ]; then
    SHORT=${SHORT:-3}
    LONG=${LONG:-0}
    IDLE_SHORT=${IDLE_SHORT:-1}
    IDLE_LONG=${IDLE_LONG:-0}
else
    SHORT=${SHORT:-60}
    LONG=${LONG:-600}
    IDLE_SHORT=${IDLE_SHORT:-5}
    IDLE_LONG=${IDLE_LONG:-25}
fi
export SHORT LONG IDLE_SHORT IDLE_LONG SMOKE

# measure BENCH PORTVANE BIN: both figures, in this network namespace.
measure() {
    BENCH=$1
    PORTVANE=$2
    BIN=$3
    OUT=$(mktemp -d)
    PIDS=""
    cleanup() {
        for pid in $PIDS; do
            kill -TERM "$pid" 2>/dev/null || true
        done
        for pid in $PIDS; do
            wait "$pid" 2>/dev/null || true
        done
        if [ -s "$OUT/valgrind.pid" ]; then
            kill -KILL "$(cat "$OUT/valgrind.pid")" 2>/dev/null || true
        fi
        rm -rf "$OUT"
    }
    trap cleanup EXIT
    trap 'exit 1' INT TERM

    # The benchmark ends its daemon with SIGKILL, which would end callgrind
    # before it writes its counts: valgrind runs as this wrapper's child,
    # and once the wrapper has gone, Portvane gets SIGTERM (an orderly
    # stop, after which callgrind writes them).
    cat >"$OUT/portvane" <<EOF
#!/bin/sh
valgrind --tool=callgrind -q --callgrind-out-file="$OUT/callgrind.%p" "$PORTVANE" "\$@" &
valgrind=\$!
echo "\$valgrind" >"$OUT/valgrind.pid"
wrapper=\$\$
(
    while kill -0 "\$wrapper" 2>/dev/null; do sleep 0.05; done
    kill -TERM "\$valgrind" 2>/dev/null
) </dev/null >/dev/null 2>&1 &
wait "\$valgrind"
EOF
    chmod +x "$OUT/portvane"

    # gone PID SECONDS: until no process has that pid (callgrind has
    # written its counts).
    gone() {
        i=0
        while kill -0 "$1" 2>/dev/null; do
            i=$((i + 1))
            [ $i -lt $(($2 * 10)) ] || return 1
            sleep 0.1
        done
    }

    # TOTAL: the totals of the one callgrind file there is.
    totals() {
        set -- "$OUT"/callgrind.*
        if [ $# != 1 ] || [ ! -f "$1" ]; then
            fail "not one callgrind file: $*"
        fi
        TOTAL=$(sed -n 's/^totals: *//p; s/^summary: *//p' "$1" | head -n 1)
        [ -n "$TOTAL" ] || fail "no instruction total in $1"
    }

    # set_total SETS: TOTAL, Portvane's instructions for a drag of SETS
    # sets.
    set_total() {
        rm -f "$OUT"/callgrind.* "$OUT/valgrind.pid"
        env -u BENCH_SMOKE SETS="$1" PORTVANE_PROGRAM="$OUT/portvane" "$BENCH" --benchmark_filter='^Drag/1/' \
            --benchmark_format=json >"$OUT/drag.$1.json" 2>"$OUT/drag.$1.log" ||
            fail "the benchmark failed: $(tail -n 5 "$OUT/drag.$1.log")"
        [ -s "$OUT/valgrind.pid" ] || fail "Portvane did not start: $(tail -n 5 "$OUT/drag.$1.log")"
        pid=$(cat "$OUT/valgrind.pid")
        gone "$pid" 120 || fail "Portvane under valgrind did not stop"
        rm -f "$OUT/valgrind.pid"
        if grep -q '"error_occurred": true' "$OUT/drag.$1.json"; then
            fail "the benchmark failed: $(sed -n 's/.*"error_message": "\(.*\)".*/\1/p' "$OUT/drag.$1.json")"
        fi
        totals
    }

    # counter SETS NAME: a counter of the drag of SETS sets.
    counter() {
        sed -n "s/^ *\"$2\": \([-0-9.e+]*\),*$/\1/p" "$OUT/drag.$1.json" | head -n 1
    }

    # idle_total SECONDS: TOTAL, Portvane's instructions for a run idle
    # that long with the four scalers bound.
    idle_total() {
        rm -f "$OUT"/callgrind.*
        start_scalers "$BIN" "$OUT"
        PORTVANE_SERIAL_PORTS="$PORTS" valgrind --tool=callgrind -q --callgrind-out-file="$OUT/callgrind.%p" \
            "$PORTVANE" >"$OUT/portvane.log" 2>&1 &
        daemon=$!
        PIDS="$daemon $PIDS"
        i=0
        until "$BIN/tovik-storedump" 2>/dev/null | grep -q '^eParamID_DeviceCount=4'; do
            i=$((i + 1))
            [ $i -lt 600 ] || { tail -n 20 "$OUT/portvane.log" >&2; fail "the four scalers were not bound"; }
            sleep 0.1
        done
        # A scaler lost changes the figure, also one taken back within the
        # run (its probes and its binding are counted): its slot's
        # departure line says it (a smoke run, beside the tests, only says
        # so).
        left_before=$(grep -c '(configid [0-9]*) left' "$OUT/portvane.log" || true)
        sleep "$1"
        left=$(($(grep -c '(configid [0-9]*) left' "$OUT/portvane.log" || true) - left_before))
        if [ "$left" != 0 ] || ! "$BIN/tovik-storedump" | grep -q '^eParamID_DeviceCount=4'; then
            tail -n 20 "$OUT/portvane.log" >&2
            echo "instructions: a scaler was lost while idle ($left slot departures in the $1 s; Portvane under" \
                "valgrind too slow for its polls?)" >&2
            [ "$SMOKE" = 1 ] || exit 1
        fi
        kill -TERM "$daemon"
        wait "$daemon" || fail "Portvane under valgrind ended with status $?"
        for pid in $SIMS; do
            kill -TERM "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        done
        PIDS=$STORE
        totals
    }

    if [ "$SMOKE" = 1 ]; then
        # One run of each, no figure.
        set_total "$SHORT"
        echo "Portvane's user-space instructions (callgrind), smoke run: $TOTAL for a drag of $SHORT sets,"
        start_store "$BIN" "$OUT"
        idle_total "$IDLE_SHORT"
        echo "  $TOTAL for a run idle $IDLE_SHORT s with four polling scalers"
        return 0
    fi
    set_total "$SHORT"
    short=$TOTAL
    set_total "$LONG"
    long=$TOTAL
    rate=$(counter "$LONG" sets_per_s)
    writes=$(counter "$LONG" block_writes)
    ok=$(counter "$LONG" converter_ok)
    refused=$(counter "$LONG" refused)

    start_store "$BIN" "$OUT"
    idle_total "$IDLE_SHORT"
    idle_short=$TOTAL
    idle_total "$IDLE_LONG"
    idle_long=$TOTAL

    echo "Portvane's user-space instructions (callgrind):"
    awk -v s="$short" -v l="$long" -v S="$SHORT" -v L="$LONG" 'BEGIN {
        printf "  %.0f per acknowledged set of CfgInX dragged at 60/s", (l - s) / (L - S) }'
    echo " ($short for $SHORT sets, $long for $LONG)"
    awk -v L="$LONG" -v r="${rate:--1}" -v w="${writes:--1}" -v f="${refused:--1}" -v ok="${ok:--1}" 'BEGIN {
        printf "    the %d sets under valgrind: %.1f a second, %.0f block writes, %.0f refused, the converter", L, r, w, f
        printf " ending with the last value: %s\n", ok == 1 ? "yes" : "no" }'
    awk -v s="$idle_short" -v l="$idle_long" -v S="$IDLE_SHORT" -v L="$IDLE_LONG" 'BEGIN {
        printf "  %.0f a second idle with four polling scalers", (l - s) / (L - S) }'
    echo " ($idle_short for $IDLE_SHORT s, $idle_long for $IDLE_LONG s)"
}

if [ "${1:-}" = "--measure" ]; then
    measure "$2" "$3" "$4"
    exit 0
fi

need_valgrind instructions

if [ "${NO_BUILD:-0}" != 1 ]; then
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BENCH=ON >/dev/null ||
            fail "cmake failed"
    fi
    cmake --build "$BUILD" -j "${JOBS:-3}" --target portvane_drag_bench Portvane tovik-configstore tovik-convsim \
        tovik-storedump >/dev/null || fail "the build of $BUILD failed"
    [ "$PORTVANE_BUILD" = "$BUILD" ] || cmake --build "$PORTVANE_BUILD" -j "${JOBS:-3}" --target Portvane \
        >/dev/null || fail "the build of $PORTVANE_BUILD failed"
fi
BIN=$(cd "$BUILD" && pwd)/bin
BENCH=$BIN/portvane_drag_bench
PORTVANE=$(cd "$PORTVANE_BUILD" && pwd)/bin/Portvane
[ -x "$BENCH" ] || fail "no $BENCH (TOVIK_BENCH=ON)"
for program in "$PORTVANE" "$BIN/tovik-configstore" "$BIN/tovik-convsim" "$BIN/tovik-storedump"; do
    [ -x "$program" ] || fail "no $program"
done
unshare -n true 2>/dev/null || fail "needs a network namespace of its own (run as root)"

unshare -n sh -c 'ip link set lo up 2>/dev/null || ifconfig lo up 2>/dev/null; exec "$@"' measure \
    sh "$SELF" --measure "$BENCH" "$PORTVANE" "$BIN"

cache() {
    sed -n "s/^$1:[A-Z]*=//p" "$PORTVANE_BUILD/CMakeCache.txt" 2>/dev/null | head -n 1
}
type=$(cache CMAKE_BUILD_TYPE)
flags=$(cache "CMAKE_CXX_FLAGS_$(echo "${type:-Release}" | tr '[:lower:]' '[:upper:]')")
unity=$(cache CMAKE_UNITY_BUILD)
source=$(cache CMAKE_HOME_DIRECTORY)
commit=$(git -C "${source:-.}" log -1 --format=%h 2>/dev/null || echo "?")
echo "  Portvane: $PORTVANE"
echo "  its build: ${type:-?}, flags '${flags:-?}', unity build ${unity:-OFF}; source at commit $commit (its HEAD now)"
