#!/bin/sh
# Installs what is missing, then builds and runs the whole test suite twice:
# under AddressSanitizer and UndefinedBehaviorSanitizer (build-test/) and
# optimized without sanitizers (build-test-release/), where it also builds
# the benchmarks and runs each once for a few seconds beside the suite
# (bench/run-all.sh --smoke: they still build and run; no figure is
# asserted). The stress stage runs the thread-heavy tests of that build
# again, shuffled and repeated, beside as many busy processes as cores and
# the background builds (below), for a few minutes (tests/stress-run.sh;
# STRESS_SECONDS sets its budget). Then the parameter store's own tests run
# under ThreadSanitizer (build-test-tsan/, only what they need is built).
# With clang present it also runs every fuzz target for TOVIK_FUZZ_SECONDS
# (default 5) over its seed corpus (build-test-fuzz/). Last it builds the
# Debian packages (with CMake's default generator, as debhelper does, from a
# copy of the tree outside any git repository; without their unit tests,
# which the first two stages ran), lists them, runs lintian, runs the
# programs from the unpacked packages with a simulated converter; beside
# that it builds the packages once more from a copy inside a git repository
# of its own, to compare the two byte for byte (build-test-package/).
#
# The test trees and the packages are unity builds (CMAKE_UNITY_BUILD: a
# target's sources compiled several at a time as one unit), which halves
# their compile time; the sanitized trees keep line tables only (-g1), and
# the optimized tree is built at -O2, as the packages are. The fuzz tree
# compiles each file its targets use on its own, so one of those that does
# not build alone still fails the run.
# A file whose file-local names would meet another's is kept apart
# (SKIP_UNITY_BUILD_INCLUSION, or UNITY_BUILD OFF for a whole target).
#
# What waits overlaps: while the first stage runs, the trees of the later
# ones and then the packages (both builds, side by side) are built in the
# background at the lowest priority (each stage waits for its own), at the
# usual priority beside the stress stage; the benchmarks run beside the
# optimized suite, three at a time.
# scripts/stage-times.sh times a run.
#
#   STAGES="sanitize release stress tsan fuzz package"   the stages to run, in this order
#   BUILD_DIR=build-test             prefix of the build directories
#   CTEST_ARGS="-L unit"             passed on to ctest (e.g. -R, -L, -LE)
#   JOBS=4                           parallel compile and test jobs (nproc)
#   DEB_BUILD_OPTIONS=               the package build's (default nocheck;
#                                    empty runs its unit tests)
set -e
cd "$(dirname "$0")"
BUILD=${BUILD_DIR:-build-test}
STAGES=${STAGES:-sanitize release stress tsan fuzz package}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
FUZZ_SECONDS=${TOVIK_FUZZ_SECONDS:-5}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp}

# configure DIR CMAKE-ARGS...: configures quietly, prints the log on failure.
configure() {
    dir=$1
    shift
    mkdir -p "$dir"
    if ! cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
        cat "$dir/configure.log"
        exit 1
    fi
}

# suite DIR: runs every CTest test of a build but the soak (label soak),
# which the stress stage runs.
suite() {
    # shellcheck disable=SC2086
    ctest --test-dir "$1" --output-on-failure -j "$JOBS" --timeout 300 -LE soak $CTEST_ARGS </dev/null
}

has_clang() {
    command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1
}

# tree STAGE: the build directory a stage builds in, if it builds one.
tree() {
    case $1 in
    release | stress) echo "$BUILD-release" ;;
    tsan) echo "$BUILD-tsan" ;;
    fuzz) if has_clang; then echo "$BUILD-fuzz"; fi ;;
    package) case " ${DEB_BUILD_OPTIONS-nocheck} " in *" nocheck "*) echo "$BUILD-package" ;; esac ;;
    esac
}

# build_tree STAGE: configures the stage's tree and builds what it runs.
build_tree() {
    case $1 in
    release | stress)
        # -O2, as the packages are built.
        configure "$BUILD-release" -DCMAKE_BUILD_TYPE=Release -DTOVIK_SANITIZE=OFF -DTOVIK_TESTS=ON -DTOVIK_BENCH=ON \
            -DCMAKE_UNITY_BUILD=ON "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
        cmake --build "$BUILD-release" -j "$JOBS"
        ;;
    tsan)
        configure "$BUILD-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_SANITIZE=OFF -DTOVIK_TESTS=ON -DCMAKE_UNITY_BUILD=ON \
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
            -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
            -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
        cmake --build "$BUILD-tsan" -j "$JOBS" \
            --target store_unit_tests store_socket_tests store_restart_tests store_stress_tests
        ;;
    fuzz)
        configure "$BUILD-fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
            -DTOVIK_SANITIZE=ON -DTOVIK_FUZZ=ON -DTOVIK_TESTS=OFF \
            -DTOVIK_FUZZ_SECONDS="$FUZZ_SECONDS"
        cmake --build "$BUILD-fuzz" -j "$JOBS" --target tovik_fuzzers
        ;;
    package)
        # The packages without their tests (the other stages run those),
        # and beside them the copy inside a repository of its own, built
        # to be compared with them. built.ok when both are done.
        out="$BUILD-package"
        rm -f "$out/built.ok"
        mkdir -p "$out/reproducible"
        JOBS=$JOBS tests/package/reproducible_test.sh --build . "$out/reproducible" \
            </dev/null >"$out/reproducible.log" 2>&1 &
        other=$!
        failed=0
        DEB_BUILD_OPTIONS=nocheck JOBS=$JOBS scripts/package.sh "$out" >"$out/package.log" 2>&1 || failed=1
        wait "$other" || failed=1
        if [ "$failed" -ne 0 ]; then
            cat "$out/package.log" "$out/reproducible.log"
            return 1
        fi
        : >"$out/built.ok"
        ;;
    esac
}

# The trees of later stages are built in the background while the first
# stages run (see "Background builds" below). This is that background run:
# TOVIK_PREBUILD lists STAGE:FD, each FD holding the lock of the stage's
# tree, released when the tree is built (or its build failed: the stage
# then builds it again and shows why).
if [ -n "${TOVIK_PREBUILD:-}" ]; then
    # The lowest priority, for this session's group and for each process.
    echo 19 >/proc/self/autogroup 2>/dev/null || true
    renice -n 19 -p $$ >/dev/null 2>&1 || true
    for entry in $TOVIK_PREBUILD; do
        stage=${entry%%:*}
        dir=$(tree "$stage")
        (build_tree "$stage") >"$dir/prebuild.log" 2>&1 || true
        eval "exec ${entry##*:}>&-"
    done
    exit 0
fi

extras=""
case " $STAGES " in *" release "* | *" stress "*) extras="bench" ;; esac
case " $STAGES " in *" package "*) extras="$extras package" ;; esac
# shellcheck disable=SC2086
./scripts/deps.sh $extras

# Helpers running in the background, each in a session of its own, are
# stopped whole when the run ends early.
helper=""
prebuilder=""
trap 'for pid in $helper $prebuilder; do kill -TERM -"$pid" 2>/dev/null || true; done' EXIT
trap 'exit 130' INT TERM

# Background builds: the trees of the stages after the first (and the
# packages) are built at the lowest priority while the stages before them
# run, one after the other in stage order. Their compilers take only the
# CPU the foreground leaves idle, never the foreground's. A stage waits for
# its tree's lock, then configures and builds as always: nothing is left to
# do, unless the background build failed. Logs: <tree>/prebuild.log.
set -- $STAGES
first_tree=$(tree "$1")
prebuilds=""
trees=""
fd=5
for stage in $STAGES; do
    dir=$(tree "$stage")
    [ -n "$dir" ] && [ "$dir" != "$first_tree" ] || continue
    case " $trees " in *" $dir "*) continue ;; esac
    trees="$trees $dir"
    mkdir -p "$dir"
    # What an earlier run left says nothing of this one.
    rm -f "$dir/built.ok"
    eval "exec $fd>\"\$dir/prebuild.lock\""
    flock "$fd"
    prebuilds="$prebuilds $stage:$fd"
    fd=$((fd + 1))
done
if [ -n "$prebuilds" ]; then
    setsid env TOVIK_PREBUILD="$prebuilds" JOBS="$JOBS" ./test.sh </dev/null >/dev/null 2>&1 &
    prebuilder=$!
    for entry in $prebuilds; do
        eval "exec ${entry##*:}>&-"
    done
fi

# priority NICE: the background builds' priority (their session's group's
# and each process's; a process not allowed to raise it keeps 19 within its
# group, which alone competes with other sessions).
priority() {
    echo "$1" >"/proc/$prebuilder/autogroup" 2>/dev/null || true
    renice -n "$1" -g "$prebuilder" >/dev/null 2>&1 || true
}

# ready STAGE: waits until the background build of the stage's tree is
# done. Meanwhile the foreground is idle, so that build runs at the usual
# priority: on a machine busy with other work it is not left behind.
ready() {
    dir=$(tree "$1")
    [ -n "$dir" ] && [ -e "$dir/prebuild.lock" ] || return 0
    if ! flock -n "$dir/prebuild.lock" true; then
        echo "== Waiting for the background build of $dir (its log: $dir/prebuild.log)"
        priority 0
        flock "$dir/prebuild.lock" true
        priority 19
    fi
}

started=$(date +%s)
summary=""
note() {
    now=$(date +%s)
    summary="$summary
  $1: $((now - stage_started)) s"
}

for stage in $STAGES; do
    stage_started=$(date +%s)
    case $stage in
    sanitize)
        echo "== Debug build with AddressSanitizer and UndefinedBehaviorSanitizer ($BUILD/)"
        configure "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
            -DTOVIK_SANITIZE=ON -DTOVIK_TESTS=ON -DCMAKE_UNITY_BUILD=ON
        cmake --build "$BUILD" -j "$JOBS"
        suite "$BUILD"
        ;;
    release)
        echo "== Optimized build without sanitizers ($BUILD-release/)"
        ready release
        build_tree release
        # The benchmarks' brief run goes beside the suite: each benchmark
        # keeps its servers in a network namespace of its own, and the tests
        # wait for events, not for a quiet machine. In a session of its own,
        # so that an early end stops it whole.
        setsid env TOVIK_TESTS=ON JOBS="$JOBS" BUILD_DIR="$BUILD-release" bench/run-all.sh --smoke \
            </dev/null >"$BUILD-release/bench-smoke.log" 2>&1 &
        helper=$!
        suite_status=0
        suite "$BUILD-release" || suite_status=$?
        echo "== Benchmarks run once briefly beside the suite ($BUILD-release/bench-smoke.log)"
        bench_status=0
        wait "$helper" || bench_status=$?
        helper=""
        [ "$suite_status" -eq 0 ] || exit "$suite_status"
        if [ "$bench_status" -ne 0 ]; then
            # Each failed section whole, then the summary.
            failed=$(sed -n 's/^== Failed://p' "$BUILD-release/bench-smoke.log")
            for name in $failed; do
                sed -n "/^== $name: /,/^== $name FAILED/p" "$BUILD-release/bench-smoke.log" | tail -n 200
            done
            [ -n "$failed" ] || tail -n 60 "$BUILD-release/bench-smoke.log"
            [ -z "$failed" ] || tail -n 3 "$BUILD-release/bench-smoke.log"
            echo "Benchmark smoke run failed; its whole output is in $BUILD-release/bench-smoke.log"
            exit 1
        fi
        grep '^== ' "$BUILD-release/bench-smoke.log"
        ;;
    stress)
        echo "== Thread-heavy tests shuffled and repeated beside busy processes ($BUILD-release/)"
        ready stress
        build_tree stress
        # The background builds go on beside at the usual priority: with
        # the busy processes they are the load the tests run beside.
        priority 0
        JOBS=$JOBS tests/stress-run.sh "$BUILD-release"
        priority 19
        ;;
    tsan)
        echo "== The store's tests under ThreadSanitizer ($BUILD-tsan/)"
        ready tsan
        build_tree tsan
        TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
            ctest --test-dir "$BUILD-tsan" --output-on-failure -j "$JOBS" --timeout 300 \
            -R '^store_(unit|socket|restart|stress)_tests\.' </dev/null
        ;;
    fuzz)
        if ! has_clang; then
            echo "== Fuzz targets skipped: clang is not installed"
            continue
        fi
        echo "== Fuzz targets, ${FUZZ_SECONDS} s each ($BUILD-fuzz/)"
        ready fuzz
        build_tree fuzz
        ctest --test-dir "$BUILD-fuzz" --output-on-failure -j "$JOBS" -L fuzz </dev/null
        ;;
    package)
        echo "== Debian packages, run from their files, built once more to compare ($BUILD-package/)"
        options=${DEB_BUILD_OPTIONS-nocheck}
        reproducible="$BUILD-package/reproducible"
        case " $options " in
        *" nocheck "*)
            # Packages built without their tests stand for the build outside
            # a repository; the copy inside one is built beside them, from
            # its own sources, and the two compared when both are done. Both
            # builds are made in the background while the stages before run
            # (see build_tree), or here when they were not.
            ready package
            [ -e "$BUILD-package/built.ok" ] || build_tree package
            cat "$BUILD-package/package.log"
            tests/netns-run.sh tests/package/package_test.sh "$BUILD-package/debs"
            JOBS=$JOBS tests/package/reproducible_test.sh --compare . "$reproducible" "$BUILD-package"
            ;;
        *)
            # Built with their tests, both builds are made here.
            DEB_BUILD_OPTIONS=$options JOBS=$JOBS scripts/package.sh "$BUILD-package"
            tests/netns-run.sh tests/package/package_test.sh "$BUILD-package/debs"
            JOBS=$JOBS tests/package/reproducible_test.sh . "$reproducible"
            ;;
        esac
        ;;
    *)
        echo "unknown stage: $stage (sanitize, release, stress, tsan, fuzz, package)"
        exit 2
        ;;
    esac
    note "$stage"
done
# Each background build was waited for by its stage: the builder is done.
[ -z "$prebuilder" ] || wait "$prebuilder" || true
prebuilder=""
echo "All stages passed in $(($(date +%s) - started)) s:$summary"
