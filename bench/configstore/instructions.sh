#!/bin/sh
# User-space instructions per acknowledged set in the box's store, counted
# by callgrind, and the build they come from: configstore_state_bench's
# back-to-back sets of the address type (an enumeration the store holds to
# its items), memory only, against the store run under valgrind, twice
# (SHORT and LONG sets); the difference of the store's instruction totals
# over the difference of the sets, so that its start, its table and the
# client's connection cancel out.
#
#   bench/configstore/instructions.sh [BUILD [STORE_BUILD]]
#
# BUILD (default ${BUILD_DIR:-build-bench}; configured here as a Release
# tree with TOVIK_BENCH=ON when it has no cache yet) runs the benchmark;
# STORE_BUILD (default BUILD) holds the store measured, so a tree built as
# the packages and the optimized tests are (-O2, unity) can be measured
# with the benchmark of another. The figure depends on the store's build:
# its optimization flags and whether it was a unity build are printed with
# it. NO_BUILD=1 measures the trees as they are. Installs valgrind when it
# is missing (a smoke run, BENCH_SMOKE=1, does not: it skips, and counts
# few sets).
set -eu
cd "$(dirname "$0")/../.."

fail() {
    echo "instructions: $*" >&2
    exit 1
}
# shellcheck source=bench/common/benchrig.sh
. bench/common/benchrig.sh

BUILD=${1:-${BUILD_DIR:-build-bench}}
STORE_BUILD=${2:-$BUILD}
SMOKE=${BENCH_SMOKE:-0}
if [ "$SMOKE" = 1 ]; then
    SHORT=${SHORT:-200}
    LONG=${LONG:-400}
else
    SHORT=${SHORT:-2000}
    LONG=${LONG:-20000}
fi

need_valgrind instructions

if [ "${NO_BUILD:-0}" != 1 ]; then
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BENCH=ON >/dev/null ||
            fail "cmake failed"
    fi
    cmake --build "$BUILD" -j "${JOBS:-3}" --target configstore_state_bench tovik-configstore >/dev/null ||
        fail "the build of $BUILD failed"
    [ "$STORE_BUILD" = "$BUILD" ] || cmake --build "$STORE_BUILD" -j "${JOBS:-3}" --target tovik-configstore \
        >/dev/null || fail "the build of $STORE_BUILD failed"
fi
BENCH=$(cd "$BUILD" && pwd)/bin/configstore_state_bench
STORE=$(cd "$STORE_BUILD" && pwd)/bin/tovik-configstore
[ -x "$BENCH" ] || fail "no $BENCH (TOVIK_BENCH=ON)"
[ -x "$STORE" ] || fail "no $STORE"
unshare -n true 2>/dev/null || fail "needs a network namespace of its own (run as root)"

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cat >"$OUT/store" <<EOF
#!/bin/sh
exec valgrind --tool=callgrind -q --callgrind-out-file="$OUT/callgrind.%p" "$STORE" "\$@"
EOF
chmod +x "$OUT/store"

# The store's instruction total for a run of SETS sets.
total() {
    rm -f "$OUT"/callgrind.*
    SETS=$1 STORE_PROGRAM="$OUT/store" unshare -n sh -c 'ip link set lo up; exec "$@"' run "$BENCH" \
        --benchmark_filter='^SetRun/sets:20000/gap_ms:0/state:0/integer:1' >"$OUT/bench.$1.log" 2>&1 ||
        fail "the benchmark failed: $(tail -n 5 "$OUT/bench.$1.log")"
    grep -q 'refused":1\|refused=1' "$OUT/bench.$1.log" && fail "the store refused a set"
    sed -n 's/^totals: *//p; s/^summary: *//p' "$OUT"/callgrind.* | head -n 1
}

short=$(total "$SHORT")
long=$(total "$LONG")
if [ -z "$short" ] || [ -z "$long" ]; then
    fail "no instruction totals from callgrind"
fi

cache() {
    sed -n "s/^$1:[A-Z]*=//p" "$STORE_BUILD/CMakeCache.txt" 2>/dev/null | head -n 1
}
type=$(cache CMAKE_BUILD_TYPE)
flags=$(cache "CMAKE_CXX_FLAGS_$(echo "${type:-Release}" | tr '[:lower:]' '[:upper:]')")
unity=$(cache CMAKE_UNITY_BUILD)
source=$(cache CMAKE_HOME_DIRECTORY)
commit=$(git -C "${source:-.}" log -1 --format=%h 2>/dev/null || echo "?")
echo "The store's user-space instructions per acknowledged set of the address type, memory only:"
per_set=$(awk "BEGIN { printf \"%.0f\", ($long - $short) / ($LONG - $SHORT) }")
echo "  $per_set per set ($short for $SHORT sets, $long for $LONG; callgrind)"
echo "  store: $STORE"
echo "  its build: ${type:-?}, flags '${flags:-?}', unity build ${unity:-OFF}; source at commit $commit (its HEAD now)"
