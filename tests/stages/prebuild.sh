#!/bin/sh
# Builds the trees of ./test.sh's later stages in the background, one after
# the other in stage order, while the earlier stages run (tests/README.md
# tells what is built beside what). Its protocol is files in a folder each
# run makes anew, $BUILD_DIR-prebuild/, TREE being the name of a tree's
# folder (build-test-tsan):
#
#   TREE.busy   TREE is to be built, or is being built, in the background:
#               its stage waits
#   TREE.done   its background build has ended, with the status this file
#               holds: 0, built (the stage builds nothing); else the stage
#               shows the end of TREE.log and builds the tree itself
#   TREE.log    the background build's output
#   pid         the builder's process id (of its process group and session
#               too), written once every TREE.busy is, before the builder
#               lowers its priority: a waiter never waits on a starved
#               process for it
#
# The builder writes TREE.done, then removes TREE.busy. A tree still busy
# when no builder runs (it was stopped) is built by its stage. Before
# anything else a run stops a builder an earlier run left running and
# removes the folder: nothing an earlier run left counts.
#
#   prebuild.sh start STAGE...   run in the background (./test.sh's child,
#                                so that its CPU time is the run's): marks
#                                the trees of the stages after the first
#                                (but the first's tree) busy, then builds
#                                them at the lowest priority (PREBUILD_NICE)
#                                in a session of its own
#   prebuild.sh started PID      returns once the builder PID wrote pid (or
#                                ended)
#   prebuild.sh wait STAGE       returns once the stage's tree is not busy:
#                                status 0 when the builder built it, 1 when
#                                the stage builds it
#   prebuild.sh priority NICE    the builder's priority while it runs
#                                ("low": PREBUILD_NICE)
#   prebuild.sh stop             stops the builder and all it started
#
#   BUILD_DIR        as ./test.sh sets it
#   PREBUILD_TREES   what tells where a stage's tree is (dir STAGE) and
#                    builds it (build STAGE): tests/stages/tree.sh; the
#                    protocol's test gives fake ones
#   PREBUILD_NICE    the builder's priority while no stage waits for it
#                    (19, the lowest); the protocol's test gives one that
#                    starves nothing, so that it tests the protocol, not
#                    the scheduler
set -eu
here=$(cd "$(dirname "$0")" && pwd)
trees=${PREBUILD_TREES:-$here/tree.sh}
low=${PREBUILD_NICE:-19}
state=${BUILD_DIR:?run by ./test.sh, which sets BUILD_DIR}-prebuild
case $state in /*) ;; *) state=$(pwd)/$state ;; esac

# name STAGE: the name of the stage's tree; nothing when it has none.
name() {
    tree=$("$trees" dir "$1")
    [ -z "$tree" ] || basename "$tree"
}

# alive PID: the process runs (a zombie does not).
alive() {
    [ -r "/proc/$1/stat" ] && ! sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}

# builder: the builder's process id, while it runs. Its command line names
# the folder, which tells it from a process that got the id of a builder
# gone long ago.
builder() {
    pid=$(cat "$state/pid" 2>/dev/null) || return 1
    tr "\0" " " 2>/dev/null <"/proc/$pid/cmdline" | grep -qF " build $state " || return 1
    echo "$pid"
}

# running PGID: some process of that group runs (zombies do not).
running() {
    ps -e -o pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}

stop() {
    pid=$(builder) || return 0
    kill -TERM -"$pid" 2>/dev/null || true
    tries=300
    while running "$pid" && [ "$tries" -gt 0 ]; do
        sleep 0.1
        tries=$((tries - 1))
    done
    [ "$tries" -gt 0 ] || kill -KILL -"$pid" 2>/dev/null || true
}

# priority NICE [PID]: the builder's, for its session's group and for each
# of its processes.
priority() {
    nice=$1
    [ "$nice" != low ] || nice=$low
    pid=${2:-$(builder)} || return 0
    echo "$nice" 2>/dev/null >"/proc/$pid/autogroup" || true
    renice -n "$nice" -g "$pid" >/dev/null 2>&1 || true
}

start() {
    [ $# -gt 0 ] || exit 0
    stop
    rm -rf "$state"
    mkdir -p "$state"
    first=$(name "$1")
    queue=""
    for stage; do
        tree=$(name "$stage")
        [ -n "$tree" ] && [ "$tree" != "$first" ] && [ ! -e "$state/$tree.busy" ] || continue
        : >"$state/$tree.busy"
        queue="$queue $stage"
    done
    [ -n "$queue" ] || exit 0
    # shellcheck disable=SC2086
    exec setsid "$0" build "$state" $queue </dev/null >/dev/null 2>&1
}

# build FOLDER STAGE...: the builder, as start makes it (FOLDER only on
# its command line).
build() {
    shift
    echo $$ >"$state/pid.new"
    mv "$state/pid.new" "$state/pid"
    priority low $$
    for stage; do
        tree=$(name "$stage")
        status=0
        "$trees" build "$stage" </dev/null >"$state/$tree.log" 2>&1 || status=$?
        echo "$status" >"$state/$tree.done"
        rm -f "$state/$tree.busy"
    done
}

started() {
    while [ "$(cat "$state/pid" 2>/dev/null)" != "$1" ] && alive "$1"; do
        sleep 0.1
    done
}

# wait_tree STAGE: the stage's tree no longer busy (the builder's priority
# the usual one meanwhile: the stage is idle); says what it found.
wait_tree() {
    tree=$(name "$1")
    [ -n "$tree" ] || return 1
    if [ -e "$state/$tree.busy" ] && builder >/dev/null; then
        echo "== Waiting for the background build of $tree (its log: $state/$tree.log)"
        priority 0
        while [ -e "$state/$tree.busy" ] && builder >/dev/null; do
            sleep 0.5
        done
        priority low
    fi
    if [ -e "$state/$tree.done" ]; then
        status=$(cat "$state/$tree.done")
        [ "$status" != 0 ] || return 0
        echo "== The background build of $tree failed (status $status); the end of its log ($state/$tree.log):"
        tail -n 50 "$state/$tree.log"
        echo "== $tree is built here"
    elif [ -e "$state/$tree.busy" ]; then
        echo "== The background builder ended before $tree was built; it is built here"
    fi
    return 1
}

verb=${1:-}
[ $# -eq 0 ] || shift
case $verb:$# in
start:* | build:*) "$verb" "$@" ;;
started:1 | priority:1) "$verb" "$1" ;;
wait:1) wait_tree "$1" ;;
stop:0) stop ;;
*)
    echo "usage: tests/stages/prebuild.sh start STAGE... | started PID | wait STAGE | priority NICE | stop" >&2
    exit 2
    ;;
esac
