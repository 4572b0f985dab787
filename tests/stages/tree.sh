#!/bin/sh
# The build tree of each of ./test.sh's stages: where it is, and how it is
# configured and built (only what the stage runs). tests/README.md says why
# these flags.
#
#   tests/stages/tree.sh dir STAGE     the stage's tree; nothing when the
#                                      stage has none to build beforehand
#                                      (fuzz without clang, packages with
#                                      their tests)
#   tests/stages/tree.sh build STAGE   configures the tree and builds it
#   tests/stages/tree.sh tests tsan    the test programs the tsan stage runs
#   BUILD_DIR, JOBS, TOVIK_FUZZ_SECONDS, DEB_BUILD_OPTIONS: as ./test.sh
#                                      takes them (BUILD_DIR and JOBS set)
set -e
cd "$(dirname "$0")/../.."
BUILD=${BUILD_DIR:?run by ./test.sh, which sets BUILD_DIR}

# Under ThreadSanitizer: the store's tests, and Portvane's that drive its
# strands and its store connection (the fibers', the recovery and the
# end-to-end tests); the programs these run are built with them.
TSAN_TESTS="store_unit_tests store_socket_tests store_restart_tests store_stress_tests fiber_tests recovery_tests
e2e_portvane_tests e2e_scalers_tests e2e_setburst_tests e2e_roiaction_tests e2e_gesture_tests e2e_panelclient_tests
e2e_modelswap_tests"

has_clang() {
    command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1
}

dir() {
    case $1 in
    sanitize) echo "$BUILD" ;;
    release | stress) echo "$BUILD-release" ;;
    tsan) echo "$BUILD-tsan" ;;
    fuzz) if has_clang; then echo "$BUILD-fuzz"; fi ;;
    package) case " ${DEB_BUILD_OPTIONS-nocheck} " in *" nocheck "*) echo "$BUILD-package" ;; esac ;;
    *) echo "tree.sh: unknown stage $1" >&2 && exit 2 ;;
    esac
}

# configure DIR CMAKE-ARGS...: configures quietly, prints the log on failure.
# Links with lld where it is installed.
configure() {
    tree=$1
    shift
    mkdir -p "$tree"
    lld=OFF
    if command -v ld.lld >/dev/null 2>&1; then lld=ON; fi
    if ! cmake -S . -B "$tree" -G Ninja -DTOVIK_LLD=$lld "$@" >"$tree/configure.log" 2>&1; then
        cat "$tree/configure.log"
        exit 1
    fi
}

sanitize() {
    configure "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DTOVIK_SANITIZE=ON -DTOVIK_TESTS=ON -DCMAKE_UNITY_BUILD=ON
    cmake --build "$BUILD" -j "$JOBS"
}

# -O2, as the packages are built; with the benchmarks. The test programs'
# own code at -O1.
release() {
    configure "$BUILD-release" -DCMAKE_BUILD_TYPE=Release -DTOVIK_SANITIZE=OFF -DTOVIK_TESTS=ON -DTOVIK_BENCH=ON \
        -DCMAKE_UNITY_BUILD=ON "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
        -DTOVIK_TEST_FLAGS=-O1
    cmake --build "$BUILD-release" -j "$JOBS"
}

# Only the tsan stage's tests and what they run; their own code at -O1.
tsan() {
    configure "$BUILD-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_SANITIZE=OFF -DTOVIK_TESTS=ON -DCMAKE_UNITY_BUILD=ON \
        -DTOVIK_TEST_FLAGS=-O1 \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
        -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
    # shellcheck disable=SC2086
    cmake --build "$BUILD-tsan" -j "$JOBS" --target $TSAN_TESTS
}

# Each file on its own, not a unity build. Configured with the tests, which
# are not built: their sources are compiled each on its own, front end only
# (tests/stages/alone.py), for which the moc output they include is made.
fuzz() {
    configure "$BUILD-fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DTOVIK_SANITIZE=ON -DTOVIK_FUZZ=ON -DTOVIK_TESTS=ON \
        -DTOVIK_FUZZ_SECONDS="${TOVIK_FUZZ_SECONDS:-5}"
    cmake --build "$BUILD-fuzz" -j "$JOBS" --target tovik_fuzzers
    # shellcheck disable=SC2046
    cmake --build "$BUILD-fuzz" -j "$JOBS" --target \
        $(ninja -C "$BUILD-fuzz" -t targets all | sed -n 's/^\([^:]*_autogen\): phony$/\1/p')
}

# The packages without their tests (the other stages run those), and
# beside them the copy inside a repository of its own, built to be
# compared with them; each build's log shown when it fails.
package() {
    out="$BUILD-package"
    mkdir -p "$out/reproducible"
    tests/package/reproducible_test.sh --build . "$out/reproducible" </dev/null >"$out/reproducible.log" 2>&1 &
    other=$!
    failed=0
    DEB_BUILD_OPTIONS=nocheck scripts/package.sh "$out" >"$out/package.log" 2>&1 || failed=1
    wait "$other" || failed=1
    if [ "$failed" -ne 0 ]; then
        cat "$out/package.log" "$out/reproducible.log"
        exit 1
    fi
}

case ${1:-}:${2:-} in
dir:?*) dir "$2" ;;
tests:tsan)
    # shellcheck disable=SC2086
    echo $TSAN_TESTS
    ;;
build:sanitize | build:release | build:stress | build:tsan | build:fuzz | build:package)
    [ "$2" != stress ] || set -- build release
    "$2"
    ;;
*)
    echo "usage: tests/stages/tree.sh dir|build STAGE, or tests tsan" >&2
    exit 2
    ;;
esac
