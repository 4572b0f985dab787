#!/bin/sh
# Installs what is missing, then builds and runs the whole test suite in
# stages, one after the other. tests/README.md tells what each stage runs,
# in which tree, and what is built in the background beside it.
#
#   STAGES="sanitize release stress tsan package fuzz"   the stages to run, in this order
#   BUILD_DIR=build-test             prefix of the build directories
#   CTEST_ARGS="-L unit"             passed on to ctest (e.g. -R, -L, -LE)
#   JOBS=4                           parallel compile and test jobs (nproc)
#   DEB_BUILD_OPTIONS=               the package build's (default nocheck;
#                                    empty runs its unit tests)
#   TOVIK_FUZZ_SECONDS=5             each fuzz target's run
#   STRESS_SECONDS=210               the stress stage's budget
set -e
cd "$(dirname "$0")"
STAGES=${STAGES:-sanitize release stress tsan package fuzz}
export BUILD_DIR="${BUILD_DIR:-build-test}"
export JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
BUILD=$BUILD_DIR

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp}

# suite DIR: every CTest test of a build but the soak (label soak), which
# the stress stage runs.
suite() {
    # shellcheck disable=SC2086
    ctest --test-dir "$1" --output-on-failure -j "$JOBS" --timeout 300 -LE soak $CTEST_ARGS </dev/null
}

# build_tree STAGE: the stage's tree, built in the background (waited for)
# or else here.
build_tree() {
    tests/stages/prebuild.sh wait "$1" || tests/stages/tree.sh build "$1"
}

stage_sanitize() {
    echo "== Debug build with AddressSanitizer and UndefinedBehaviorSanitizer ($BUILD/)"
    build_tree sanitize
    suite "$BUILD"
}

stage_release() {
    echo "== Optimized build without sanitizers ($BUILD-release/)"
    build_tree release
    start_bench_smoke
    suite_status=0
    suite "$BUILD-release" || suite_status=$?
    echo "== Benchmarks run once briefly beside the suite ($BUILD-release/bench-smoke.log)"
    bench_status=0
    wait "$helper" || bench_status=$?
    helper=""
    [ "$suite_status" -eq 0 ] || exit "$suite_status"
    [ "$bench_status" -eq 0 ] || bench_smoke_failed
    grep '^== ' "$BUILD-release/bench-smoke.log"
}

# The benchmarks' brief run beside the optimized suite, in a session of its
# own, so that an early end stops it whole.
start_bench_smoke() {
    setsid env TOVIK_TESTS=ON BUILD_DIR="$BUILD-release" bench/run-all.sh --smoke \
        </dev/null >"$BUILD-release/bench-smoke.log" 2>&1 &
    helper=$!
}

# Each failed section whole, then the summary.
bench_smoke_failed() {
    log=$BUILD-release/bench-smoke.log
    failed=$(sed -n 's/^== Failed://p' "$log")
    for name in $failed; do
        sed -n "/^== $name: /,/^== $name FAILED/p" "$log" | tail -n 200
    done
    [ -n "$failed" ] || tail -n 60 "$log"
    [ -z "$failed" ] || tail -n 3 "$log"
    echo "Benchmark smoke run failed; its whole output is in $log"
    exit 1
}

# The background builds go on beside at the usual priority: with the busy
# processes they are the load the tests run beside.
stage_stress() {
    echo "== Thread-heavy tests shuffled and repeated beside busy processes ($BUILD-release/)"
    build_tree stress
    tests/stages/prebuild.sh priority 0
    tests/stress-run.sh "$BUILD-release"
    tests/stages/prebuild.sh priority low
}

stage_tsan() {
    echo "== The store's tests and Portvane's system tests under ThreadSanitizer ($BUILD-tsan/)"
    build_tree tsan
    programs=$(tests/stages/tree.sh tests tsan | tr -s ' \n' '|')
    TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$(pwd)/scripts/tsan.supp} \
        ctest --test-dir "$BUILD-tsan" --output-on-failure -j "$JOBS" --timeout 300 \
        -R "^(${programs%|})\\." </dev/null
}

stage_fuzz() {
    if [ -z "$(tests/stages/tree.sh dir fuzz)" ]; then
        echo "== Fuzz targets skipped: clang is not installed"
        return
    fi
    echo "== Fuzz targets, ${TOVIK_FUZZ_SECONDS:-5} s each, and the tests' sources each on its own ($BUILD-fuzz/)"
    build_tree fuzz
    tests/stages/alone.py "$BUILD-fuzz" "$JOBS" </dev/null
    ctest --test-dir "$BUILD-fuzz" --output-on-failure -j "$JOBS" -L fuzz </dev/null
}

# Built without their tests (the default), the packages and the copy inside
# a repository are built side by side (tests/stages/tree.sh), and compared
# when both are done; built with their tests, one after the other here.
stage_package() {
    echo "== Debian packages, run from their files, built once more to compare ($BUILD-package/)"
    out=$BUILD-package
    if [ -n "$(tests/stages/tree.sh dir package)" ]; then
        build_tree package
        cat "$out/package.log"
        tests/netns-run.sh tests/package/package_test.sh "$out/debs"
        tests/package/reproducible_test.sh --compare . "$out/reproducible" "$out"
    else
        scripts/package.sh "$out"
        tests/netns-run.sh tests/package/package_test.sh "$out/debs"
        tests/package/reproducible_test.sh . "$out/reproducible"
    fi
}

# The stages are checked before anything is installed or built.
for stage in $STAGES; do
    case $stage in
    sanitize | release | stress | tsan | fuzz | package) ;;
    *) echo "unknown stage: $stage (sanitize, release, stress, tsan, package, fuzz)" && exit 2 ;;
    esac
done

extras=""
case " $STAGES " in *" release "* | *" stress "*) extras="bench" ;; esac
case " $STAGES " in *" package "*) extras="$extras package" ;; esac
# shellcheck disable=SC2086
./scripts/deps.sh $extras

# The bench run and the background builder, each in a session of its own,
# are stopped whole when the run ends early.
helper=""
trap 'tests/stages/prebuild.sh stop; [ -z "$helper" ] || kill -TERM -"$helper" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM HUP

# The later stages' trees are built in the background meanwhile.
# shellcheck disable=SC2086
tests/stages/prebuild.sh start $STAGES </dev/null &
prebuilder=$!
tests/stages/prebuild.sh started "$prebuilder"

started=$(date +%s)
summary=""
for stage in $STAGES; do
    stage_started=$(date +%s)
    "stage_$stage"
    summary="$summary
  $stage: $(($(date +%s) - stage_started)) s"
done
# Its stages waited for each tree it built: it is done. Waited for, its CPU
# time counts in the run's.
wait "$prebuilder" || true
echo "All stages passed in $(($(date +%s) - started)) s:$summary"
