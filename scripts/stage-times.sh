#!/bin/sh
# Times a fresh ./test.sh run: its wall time, its CPU time (user and
# system, of every process it waited for) and the load average before and
# after, which say how long a fresh clone's run takes here and on a machine
# with fewer cores (the CPU time is the work, whatever the cores).
#
#   scripts/stage-times.sh BUILD_PREFIX   BUILD_PREFIX* must not exist yet
#                                         (a fresh clone's run builds all)
#   PER_STAGE=1  one ./test.sh per stage, each timed alone: each stage's
#                CPU time, but no stage's tree built in the background
#                while the ones before it run. Without it, one ./test.sh,
#                and the stage times it prints.
#   STAGES=...   the stages, as ./test.sh takes them (all by default)
#   BUSY=8       busy loops beside the run (e.g. $(nproc): one per core)
#   JOBS=...     passed on to ./test.sh
#
# The table goes to stdout and to BUILD_PREFIX-times.txt, the output of
# ./test.sh to BUILD_PREFIX-<stage or all>.log. The stress stage runs for a
# budget beside busy processes of its own, which end outside its count:
# its CPU time says little. Stops at the first run that fails.
set -eu
prefix=${1:?usage: scripts/stage-times.sh BUILD_PREFIX}
cd "$(dirname "$0")/.."
STAGES=${STAGES:-sanitize release stress tsan package fuzz}
busy=${BUSY:-0}
for dir in "$prefix"*; do
    [ -e "$dir" ] || continue
    echo "stage-times: $dir exists; a fresh run needs a new BUILD_PREFIX"
    exit 2
done
mkdir -p "$(dirname "$prefix")"
table=$prefix-times.txt

. tests/support/busyloops.sh
trap stop_busy EXIT
trap 'exit 130' INT TERM
start_busy "$busy"

load() { cut -d' ' -f1-3 /proc/loadavg; }
total_wall=0
total_cpu=0
# timed NAME STAGES: one ./test.sh of those stages, and its line.
timed() {
    before=$(load)
    status=0
    STAGES=$2 BUILD_DIR=$prefix /usr/bin/time -o "$prefix-$1.time" -f '%e %U %S' \
        ./test.sh </dev/null >"$prefix-$1.log" 2>&1 || status=$?
    # The last line: a failed command's status line comes first.
    read -r wall user sys <<EOF
$(tail -n 1 "$prefix-$1.time")
EOF
    cpu=$(echo "$user $sys" | awk '{ printf "%.0f", $1 + $2 }')
    printf '%-9s %7.0f %8.0f %7.0f %8s  %s -> %s\n' "$1" "$wall" "$user" "$sys" "$cpu" \
        "$before" "$(load)" | tee -a "$table"
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$prefix-$1.log"
        echo "stage-times: $1 failed (status $status); its output is in $prefix-$1.log"
        exit 1
    fi
    total_wall=$(echo "$total_wall $wall" | awk '{ printf "%.0f", $1 + $2 }')
    total_cpu=$((total_cpu + cpu))
}

{
    echo "commit $(git describe --always --dirty 2>/dev/null || echo unknown); $(nproc) cores;" \
        "$busy busy loops beside; JOBS=${JOBS:-nproc}; $(date -u '+%Y-%m-%d %H:%M UTC')"
    printf '%-9s %7s %8s %7s %8s  %s\n' run wall_s user_s sys_s cpu_s "load before -> after"
} | tee "$table"
if [ "${PER_STAGE:-0}" = 1 ]; then
    for stage in $STAGES; do
        timed "$stage" "$stage"
    done
    printf '%-9s %7s %8s %7s %8s\n' all "$total_wall" "" "" "$total_cpu" | tee -a "$table"
else
    timed all "$STAGES"
    # The stage times ./test.sh printed (each from its start to its end).
    sed -n '/^All stages passed/,$p' "$prefix-all.log" | tee -a "$table"
fi
