#!/bin/sh
# Where a stage's tree spends its CPU: builds it from nothing as ./test.sh
# does (tests/stages/tree.sh), every compile and link timed, then prints the
# CPU seconds (user and system) of the whole build, of its compiles and
# links, and of its costliest targets. CPU time is what a machine with few
# cores pays, whatever the load beside; no compiler cache is used (the
# launchers are this script's own), as on a fresh clone.
#
#   scripts/tree-cpu.sh STAGE BUILD_PREFIX   BUILD_PREFIX* must not exist
#   TOP=15                                   targets listed
#   JOBS=...                                 passed on (nproc)
#
# The tree is BUILD_PREFIX's stage tree (BUILD_PREFIX, -release, -tsan,
# -fuzz, -package); each step's line ("user system output") goes to
# BUILD_PREFIX-STAGE.steps, the table to BUILD_PREFIX-STAGE.cpu.
set -eu
if [ "${1:-}" = --step ]; then
    # A launcher: the step under time, its line appended to the steps.
    shift
    out=unknown
    previous=""
    for word; do
        [ "$previous" != -o ] || out=$word
        previous=$word
    done
    exec /usr/bin/time -a -o "$TREE_CPU_STEPS" -f "%U %S $out" "$@"
fi
stage=${1:?usage: scripts/tree-cpu.sh STAGE BUILD_PREFIX}
prefix=${2:?usage: scripts/tree-cpu.sh STAGE BUILD_PREFIX}
cd "$(dirname "$0")/.."
if ls -d "$prefix"* >/dev/null 2>&1; then
    echo "tree-cpu: $prefix* exists; a build from nothing needs a new BUILD_PREFIX"
    exit 2
fi
mkdir -p "$(dirname "$prefix")"
prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")
self=$(pwd)/scripts/tree-cpu.sh
export TREE_CPU_STEPS="$prefix-$stage.steps"
# CMake takes its launchers from these at a tree's first configure.
export CMAKE_C_COMPILER_LAUNCHER="$self;--step" CMAKE_CXX_COMPILER_LAUNCHER="$self;--step"
export CMAKE_C_LINKER_LAUNCHER="$self;--step" CMAKE_CXX_LINKER_LAUNCHER="$self;--step"
: >"$TREE_CPU_STEPS"
load() { cut -d' ' -f1-3 /proc/loadavg; }
before=$(load)
BUILD_DIR=$prefix JOBS=${JOBS:-$(nproc)} /usr/bin/time -o "$prefix-$stage.time" -f '%e %U %S' \
    tests/stages/tree.sh build "$stage" </dev/null >"$prefix-$stage.log" 2>&1 || {
    tail -n 30 "$prefix-$stage.log"
    echo "tree-cpu: the build failed; its output is in $prefix-$stage.log"
    exit 1
}
{
    echo "$stage tree, commit $(git describe --always --dirty 2>/dev/null || echo unknown); $(nproc) cores;" \
        "JOBS=${JOBS:-$(nproc)}; load $before -> $(load); $(date -u '+%Y-%m-%d %H:%M UTC')"
    tail -n 1 "$prefix-$stage.time" | awk '{ printf "whole build: %.0f s CPU (%.0f s wall)\n", $2 + $3, $1 }'
    # A step's target: the folder before .dir/ for an object, the file
    # for what is linked.
    awk -v top="${TOP:-15}" '
        { cpu = $1 + $2; out = $3 }
        out ~ /cmTC_/ { kind["configure checks"] += cpu; count["configure checks"]++; next }
        out ~ /\.o$/ { kind["compiles"] += cpu; count["compiles"]++
                       target = out; sub(/\.dir\/.*/, "", target); sub(/.*\//, "", target) }
        out !~ /\.o$/ { kind["links"] += cpu; count["links"]++
                        target = out; sub(/.*\//, "", target) }
        { per[target] += cpu }
        END {
            for (k in kind) printf "%s: %d, %.0f s CPU\n", k, count[k], kind[k]
            print "costliest targets (CPU s):"
            n = 0
            for (t in per) order[++n] = t
            for (i = 1; i <= n; i++)
                for (j = i + 1; j <= n; j++)
                    if (per[order[j]] > per[order[i]]) { t = order[i]; order[i] = order[j]; order[j] = t }
            for (i = 1; i <= n && i <= top; i++) printf "  %6.0f  %s\n", per[order[i]], order[i]
        }' "$TREE_CPU_STEPS"
} | tee "$prefix-$stage.cpu"
