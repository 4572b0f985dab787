#!/bin/sh
# The figures a change of Portvane must keep, for one build or for two side
# by side (each step run on both, in turns), in one table:
#   - a panel's gestures on a converter on the wire's time
#     (portvane_drag_bench): the lag after the last acknowledged set of
#     CfgInX dragged 30/s and 60/s, GenHDelay dragged 30/s and CfgInMode
#     toggled; the block writes after the last set; the converter ending
#     with the last value; Portvane's CPU per acknowledged set
#   - the lines Portvane writes (a journal entry each under systemd) per
#     minute of a drag of CfgInX at 60 sets a second on each ROI scaler
#     model (the same benchmark)
#   - region buttons pressed during a burst of sets, each carried out
#     (e2e_roiaction_tests: 30 presses)
#   - Portvane's CPU idle with four polling scalers
#     (roiscaler/four_scalers.sh --measure, 20 s)
#   - the device slots (portvane_slots_bench): a converter back after a
#     passing fault, a slot announced with the converter's own values after
#     a kill -9, a SIGTERM and a swap, an orderly stop that frees the slots
#     and writes what waits, the time from plugging one and four converters
#     in to their slots, a converter behind a broken one, a converter
#     waiting for its cut description file without a slot and taken once
#     the file is back
#
#   bench/portvane/must_not_move.sh [BUILD [OTHER]]
#
# BUILD (default ${BUILD_DIR:-build-bench}; a Release tree, configured here
# when it has no cache yet) is measured, and its benchmark programs measure
# both sides: build it from a tree that has this script, with TOVIK_BENCH=ON
# and TOVIK_TESTS=ON (without the tests the region buttons are left out).
# OTHER needs only its programs: its Portvane runs the gestures (against
# BUILD's store), its store, simulators and Portvane the other steps. Both
# are brought up to date first (NO_BUILD=1: measured as they are).
#
# With two builds, BUILD is the one measured against OTHER (a change
# against the tree before it): each "as before" figure gets a row
# "first / second", the rounds' ratios of BUILD's figure to OTHER's (a
# round runs both sides one after the other, so load that drifts between
# rounds cancels out), median and range, flagged "!" above 1.10. With fewer
# than 3 rounds the ratio is shown but not judged ("?"): rounds spread up
# to 2x apart on a shared machine, and one round cannot back "as before".
#
# Environment: ROUNDS (default 3, 1 in a smoke run; the median and the
# range of the rounds), JOBS (build jobs, default 3), OUT_DIR (keep every
# program's output there), BENCH_SMOKE=1 (the shortest case of each step,
# nothing judged). Run as root: the store's fixed ports need network
# namespaces of their own. A build and round take about 2.5 minutes (on 8
# shared cores at load 20 to 35; two builds, three rounds: 15 minutes).
# The steps are called by name.
# shellcheck disable=SC2317
set -eu
SELF=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
cd "$(dirname "$SELF")/../.."
TREE=$(pwd)

fail() {
    echo "must_not_move: $*" >&2
    exit 1
}

absolute() {
    (cd "$1" 2>/dev/null && pwd) || fail "no build folder $1"
}

BUILD=${1:-${BUILD_DIR:-build-bench}}
OTHER=${2:-}
SMOKE=${BENCH_SMOKE:-0}
if [ "$SMOKE" = 1 ]; then
    ROUNDS=${ROUNDS:-1}
else
    ROUNDS=${ROUNDS:-3}
fi
JOBS=${JOBS:-3}

if [ "${NO_BUILD:-0}" != 1 ]; then
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BENCH=ON \
            -DTOVIK_TESTS="${TOVIK_TESTS:-ON}" >/dev/null || fail "cmake failed"
    fi
    TARGETS="Portvane tovik-configstore tovik-convsim tovik-storedump portvane_drag_bench portvane_slots_bench"
    grep -q 'e2e_roiaction_tests' "$BUILD/build.ninja" 2>/dev/null && TARGETS="$TARGETS e2e_roiaction_tests"
    # shellcheck disable=SC2086
    cmake --build "$BUILD" -j "$JOBS" --target $TARGETS >/dev/null || fail "the build of $BUILD failed"
    if [ -n "$OTHER" ]; then
        cmake --build "$OTHER" -j "$JOBS" --target Portvane tovik-configstore tovik-convsim tovik-storedump \
            >/dev/null || fail "the build of $OTHER failed"
    fi
fi
BUILD=$(absolute "$BUILD")
SIDES=$BUILD
if [ -n "$OTHER" ]; then
    OTHER=$(absolute "$OTHER")
    [ "$OTHER" != "$BUILD" ] || fail "the same build twice"
    SIDES="$BUILD $OTHER"
fi
for side in $SIDES; do
    for program in Portvane tovik-configstore tovik-convsim tovik-storedump; do
        [ -x "$side/bin/$program" ] || fail "no $side/bin/$program"
    done
done
for program in portvane_drag_bench portvane_slots_bench; do
    [ -x "$BUILD/bin/$program" ] || fail "no $BUILD/bin/$program (TOVIK_BENCH=ON)"
done
unshare -n true 2>/dev/null || fail "needs network namespaces of its own (run as root)"

if [ -n "${OUT_DIR:-}" ]; then
    OUT=$OUT_DIR
    mkdir -p "$OUT"
else
    OUT=$(mktemp -d)
    trap 'rm -rf "$OUT"' EXIT
fi
trap 'exit 1' INT TERM

# Drag rows: CfgInX 30/s, CfgInX 600 at 60/s, GenHDelay 30/s, CfgInMode
# toggled, then CfgInX 600 at 60/s on the Mardex, Pendro and Quastel.
if [ "$SMOKE" = 1 ]; then
    DRAG_ROWS='^Drag/5/'
    SLOT_CASES='^PassingFault/1/'
    IDLE_SECONDS=2
else
    DRAG_ROWS='^Drag/(0|1|3|5|7|8|9)/'
    SLOT_CASES='^(Restart/(9|15)|Swap|PassingFault/1|OrderlyStop/(0|40)|PlugToSlot/(1|4)|BrokenBesideGood|DescriptionWait)/'
    IDLE_SECONDS=20
fi

# In a network namespace of its own, loopback up.
isolated() {
    unshare -n sh -c 'ip link set lo up 2>/dev/null || ifconfig lo up 2>/dev/null; exec "$@"' isolated "$@"
}

FAILED=0
failed() {
    echo "must_not_move: $*" >&2
    FAILED=1
}

load() {
    cut -d' ' -f1 /proc/loadavg >>"$OUT/load"
}

# step SIDE_INDEX SIDE ROUND: each writes $OUT/<step>.<side index>.<round>.*
drag() {
    DRAG_LOG_KINDS=4 PORTVANE_PROGRAM="$2/bin/Portvane" "$BUILD/bin/portvane_drag_bench" \
        --benchmark_filter="$DRAG_ROWS" --benchmark_out="$OUT/drag.$1.$3.json" --benchmark_out_format=json \
        >"$OUT/drag.$1.$3.log" 2>&1 || failed "portvane_drag_bench failed on $2"
}

slots() {
    TOVIK_BUILD_DIR=$2 "$BUILD/bin/portvane_slots_bench" --benchmark_filter="$SLOT_CASES" \
        --benchmark_out="$OUT/slots.$1.$3.json" --benchmark_out_format=json >"$OUT/slots.$1.$3.log" 2>&1 ||
        failed "portvane_slots_bench failed on $2"
}

buttons() {
    [ "$SMOKE" = 1 ] && return 0
    [ -x "$BUILD/bin/e2e_roiaction_tests" ] || return 0
    status=0
    isolated env TOVIK_BUILD_DIR="$2" "$BUILD/bin/e2e_roiaction_tests" >"$OUT/buttons.$1.$3.log" 2>&1 || status=$?
    echo "$status" >"$OUT/buttons.$1.$3.status"
}

idle() {
    isolated env BUILD_DIR="$2" SECONDS_MEASURED="$IDLE_SECONDS" BENCH_SMOKE="$SMOKE" POLL=0 \
        sh "$TREE/bench/roiscaler/four_scalers.sh" --measure >"$OUT/idle.$1.$3.log" 2>&1 ||
        failed "four_scalers.sh failed on $2"
}

STARTED=$(date +%s)
load
round=1
while [ "$round" -le "$ROUNDS" ]; do
    turn=$round
    for step in drag buttons idle slots; do
        # The sides take turns at going first.
        order="0 1"
        [ $((turn % 2)) = 1 ] || order="1 0"
        [ -n "$OTHER" ] || order=0
        for index in $order; do
            side=$BUILD
            [ "$index" = 0 ] || side=$OTHER
            echo "must_not_move: round $round, $step, $side (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
            "$step" "$index" "$side" "$round"
            load
        done
        turn=$((turn + 1))
    done
    round=$((round + 1))
done

echo
echo "Portvane's figures that must not move: $(date -u '+%Y-%m-%d %H:%M UTC'), $(($(date +%s) - STARTED)) s, $ROUNDS round(s)"
name="first (measured)"
for side in $SIDES; do
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$side/CMakeCache.txt" 2>/dev/null || true)
    commit=$(git -C "${source:-/nonexistent}" log -1 --format='%h %s' 2>/dev/null | cut -c1-70 || true)
    echo "  $name: $side, ${commit:-?} (its source tree's HEAD now)"
    name="second (compared against)"
done
# The table (must_not_move_table.py); non-zero when a case did not run.
# shellcheck disable=SC2086
python3 "$TREE/bench/portvane/must_not_move_table.py" "$OUT" "$SMOKE" $SIDES || FAILED=1
exit "$FAILED"
