#!/bin/sh
# Runs every benchmark whose figures bench/<area>/RESULTS.md show, one
# after the other, each headed by the machine's load average when it
# starts (the figures move with it): builds the benchmarks optimised in
# $BUILD_DIR (default build-bench), then runs the comparison scripts and
# the Google Benchmark programs. A section that fails is reported and the
# others still run; the exit status is non-zero when any failed.
#
#   bench/run-all.sh            full runs (the scripts install what they
#                               compare against when it is missing; most of
#                               an hour on a shared 8-core machine)
#   bench/run-all.sh --smoke    each once for a few seconds (BENCH_SMOKE=1):
#                               nothing installed, no figure asserted, only
#                               that every benchmark still builds and runs
#   ONLY="knobctl lumo_log"     the sections to run, by name (listed below)
#   BENCH_LANES=3               sections run side by side (smoke runs: 3;
#                               full runs: 1, so that nothing shares the
#                               machine with what is measured)
#
# Convention of every script under bench/ (scripts that this list does not
# name yet run at the end): it builds what it needs in ${BUILD_DIR:-build-bench}
# (Release), prints its table, and exits non-zero when a step fails; with
# BENCH_SMOKE=1 it installs nothing, runs each side once for a few seconds
# (the other side only when installed) and exits 0 when it ran.
set -u
SELF=$(cd "$(dirname "$0")" && pwd)
cd "$SELF/.."
BUILD=${BUILD_DIR:-build-bench}
export BUILD_DIR=$BUILD
[ "${1:-}" = "--smoke" ] && export BENCH_SMOKE=1
SMOKE=${BENCH_SMOKE:-0}
ONLY=${ONLY:-}
if [ "$SMOKE" = 1 ]; then
    # Shorter runs for the scripts that take these knobs.
    export SECONDS_MEASURED=${SECONDS_MEASURED:-2} REQUESTS=${REQUESTS:-2000}
fi

# Sections: name, then a script under bench/ or a Google Benchmark program
# in $BUILD/bin. Every script configures the same Release tree
# (TOVIK_TESTS=ON keeps the tests of a tree that has them).
SECTIONS="knobctl knobctl/compare_redis.sh
lut lut/compare_ocio.sh
lumo_log lumo/compare_spdlog.sh
lumo_streams lumo_stream_bench
lumo_pool_xml lumo/compare_pool_xml.sh
lumo_threads lumo_thread_bench
portvane portvane/memory.sh
portvane_sets portvane_sets_bench
portvane_drag portvane_drag_bench
portvane_slots portvane_slots_bench
portvane_instructions portvane/instructions.sh
roiscaler roiscaler/four_scalers.sh
store_redis paramlink/compare_redis.sh
store_events paramlink_events_bench
configstore_state configstore_state_bench"
for script in bench/*/*.sh; do
    script=${script#bench/}
    echo "$SECTIONS" | grep -q " $script\$" || SECTIONS="$SECTIONS
${script%%/*}_$(basename "$script" .sh) $script"
done

for name in $ONLY; do
    echo "$SECTIONS" | grep -q "^$name " || { echo "run-all: no section $name" >&2; exit 2; }
done

if [ -z "${JOBS:-}" ]; then
    JOBS=$(nproc 2>/dev/null || echo 2)
    [ "$JOBS" -gt 4 ] && JOBS=4
fi
echo "== Building the benchmarks in $BUILD (Release)"
mkdir -p "$BUILD"
if ! cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BENCH=ON -DTOVIK_TESTS="${TOVIK_TESTS:-OFF}" \
        >"$BUILD/configure.log" 2>&1; then
    cat "$BUILD/configure.log"
    exit 1
fi
cmake --build "$BUILD" -j "$JOBS" || exit 1

# program NAME: a Google Benchmark program; in smoke mode with a tiny
# minimum time, and failing when any benchmark reported an error.
program() {
    out=$(mktemp)
    min=""
    [ "$SMOKE" = 1 ] && min="--benchmark_min_time=0.01"
    # shellcheck disable=SC2086
    "$BUILD/bin/$1" $min --benchmark_counters_tabular=true --benchmark_out="$out" --benchmark_out_format=json
    status=$?
    if [ $status -eq 0 ] && grep -q '"error_occurred": true' "$out"; then
        grep -A1 '"error_occurred": true' "$out" | sed -n 's/.*"error_message": "\(.*\)".*/  error: \1/p'
        status=1
    fi
    rm -f "$out"
    return $status
}

# section NAME WHAT: runs one section under its heading; says FAILED when
# it fails.
section() {
    read -r load1 load5 load15 _ </proc/loadavg
    echo
    echo "== $1: $2 (load average $load1 $load5 $load15; $(date '+%Y-%m-%d %H:%M'))"
    case $2 in
    *.sh) sh "bench/$2" </dev/null ;;
    *) program "$2" </dev/null ;;
    esac
    status=$?
    [ $status -eq 0 ] || echo "== $1 FAILED (status $status)"
    return $status
}

# The sections to run, in order, one "name what" a line.
chosen=$(echo "$SECTIONS" | while read -r name what; do
    if [ -z "$ONLY" ] || echo " $ONLY " | grep -q " $name "; then
        echo "$name $what"
    fi
done)

# A smoke run asserts no figure: its sections run in LANES lanes side by
# side (each section's servers in a network namespace of its own, the tree
# built above), each section's output shown whole, in order, at the end.
# Full runs measure: one section at a time.
LANES=${BENCH_LANES:-1}
[ "$SMOKE" = 1 ] && LANES=${BENCH_LANES:-3}
failed=""
started=$(date +%s)
if [ "$LANES" -le 1 ]; then
    while read -r name what <&3; do
        section "$name" "$what" || failed="$failed $name"
    done 3<<CHOSEN
$chosen
CHOSEN
else
    lanes=$(mktemp -d)
    export NO_BUILD=1
    lane=0
    while [ "$lane" -lt "$LANES" ]; do
        (
            i=0
            while read -r name what <&3; do
                if [ $((i % LANES)) -eq "$lane" ]; then
                    section "$name" "$what" >"$lanes/$i.log" 2>&1 || echo "$name" >"$lanes/$i.failed"
                fi
                i=$((i + 1))
            done 3<<CHOSEN
$chosen
CHOSEN
        ) &
        lane=$((lane + 1))
    done
    wait
    i=0
    while read -r name what <&3; do
        cat "$lanes/$i.log" 2>/dev/null
        [ -e "$lanes/$i.failed" ] && failed="$failed $name"
        i=$((i + 1))
    done 3<<CHOSEN
$chosen
CHOSEN
    rm -rf "$lanes"
fi

read -r load1 load5 load15 _ </proc/loadavg
echo
echo "== Done in $(($(date +%s) - started)) s (load average now $load1 $load5 $load15)"
if [ -n "$failed" ]; then
    echo "== Failed:$failed"
    exit 1
fi
