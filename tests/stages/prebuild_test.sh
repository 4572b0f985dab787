#!/bin/sh
# The background builder's protocol (prebuild.sh) with fake trees, in runs
# made as ./test.sh makes them: a stage waits for its tree while it is
# being built and then goes on, or goes on at once when it is built; a
# tree two stages share is built once; a failed background build is built
# again by its stage, which shows the failure; what an earlier run left
# (its files, a process that got its builder's id, its builder still
# running) counts for nothing; a run that ends early, by a failed stage or
# by Ctrl-C, stops the builder whole; the first stage goes on while the
# builder has yet to lower its priority, which it lowers to the one it is
# given. Each step waits for a file or a process, never for a time. The
# builder's priority is one that starves nothing beside busy loops: the
# test is of the protocol, not of the scheduler.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d /tmp/tovik-prebuild-XXXXXX)
. "$HERE/../support/shelltest.sh"
trap 'exit 1' INT TERM
# What the test starts ends by itself once the test has ended (TEST: its id).
export WORK TEST=$$ PREBUILD="$HERE/prebuild.sh" PREBUILD_TREES="$WORK/trees.sh" PREBUILD_NICE=1

# The fake trees: STAGE's is $BUILD_DIR-STAGE (stage "shared" shares
# "two"'s). A build appends "built STAGE" to the case's events when done
# ("built STAGE here" when its stage builds it), and its process id to
# STAGE.builds. With STAGE.hold in the case's folder it first starts a
# child and waits for STAGE.go; with STAGE.fail a background build fails.
cat >"$WORK/trees.sh" <<'EOF'
#!/bin/sh
case $1 in
dir) [ "$2" = shared ] && echo "$BUILD_DIR-two" || echo "$BUILD_DIR-$2" ;;
build)
    echo $$ >>"$CASE/$2.builds"
    if [ -e "$CASE/$2.hold" ]; then
        (while [ ! -e "$CASE/$2.go" ] && kill -0 "$TEST"; do sleep 0.05; done) &
        echo $! >>"$CASE/$2.builds"
        while [ ! -e "$CASE/$2.go" ] && kill -0 "$TEST"; do sleep 0.05; done
    fi
    if [ -z "${HERE:-}" ] && [ -e "$CASE/$2.fail" ]; then
        echo "$2: a fake compiler error"
        exit 1
    fi
    echo "built $2${HERE:+ here}" >>"$CASE/events"
    ;;
esac
EOF
# The fake run: the stages as ./test.sh runs them, each appending "stage
# STAGE" to the events once its tree is built; STAGE.fails fails it.
cat >"$WORK/run.sh" <<'EOF'
#!/bin/sh
set -e
trap '"$PREBUILD" stop' EXIT
trap 'exit 130' INT TERM
"$PREBUILD" start "$@" </dev/null &
prebuilder=$!
"$PREBUILD" started "$prebuilder"
for stage; do
    "$PREBUILD" wait "$stage" || HERE=1 "$PREBUILD_TREES" build "$stage"
    [ ! -e "$CASE/$stage.fails" ] || exit 1
    echo "stage $stage" >>"$CASE/events"
done
wait "$prebuilder"
EOF
# renice as the builder finds it: with renice.hold in the case's folder it
# waits for renice.go first.
mkdir "$WORK/bin"
cat >"$WORK/bin/renice" <<'EOF'
#!/bin/sh
while [ -e "$CASE/renice.hold" ] && [ ! -e "$CASE/renice.go" ] && kill -0 "$TEST"; do sleep 0.05; done
PATH=${PATH#*:} exec renice "$@"
EOF
export PATH="$WORK/bin:$PATH"
chmod +x "$WORK/trees.sh" "$WORK/run.sh" "$WORK/bin/renice"

# new_case NAME: a folder of its own for the case's flags, events, trees.
new_case() {
    CASE=$WORK/$1
    NAME=$1
    mkdir -p "$CASE"
    export CASE BUILD_DIR="$CASE/b"
}
# run STAGE...: the fake run in a process group of its own, as a terminal
# runs a command (RUN: its id); its output in the case's out.
run() {
    setsid env --default-signal=INT "$WORK/run.sh" "$@" >"$CASE/out" 2>&1 &
    RUN=$!
    PIDS="$PIDS $RUN"
}
# gone PID: the process has ended (a zombie has).
gone() {
    ! [ -r "/proc/$1/stat" ] || sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}
# ended STATUS: the run ended with STATUS.
ended() {
    wait_for 120 gone "$RUN" || fail "$NAME: the run did not end: $(cat "$CASE/out")"
    status=0
    wait "$RUN" || status=$?
    # Reaped, its id may go to any process: the end of the test kills no
    # stranger.
    PIDS=$(echo "$PIDS" | tr ' ' '\n' | grep -vx "$RUN" | tr '\n' ' ')
    [ "$status" -eq "$1" ] || fail "$NAME: the run ended with $status, not $1: $(cat "$CASE/out")"
}
# events LINE...: the case's events were these, in this order.
events() {
    printf '%s\n' "$@" >"$CASE/expected"
    cmp -s "$CASE/expected" "$CASE/events" ||
        fail "$NAME: events $(tr '\n' ',' <"$CASE/events"), not $(tr '\n' ',' <"$CASE/expected")"
}
# waiting TREE: the run says it waits for TREE's background build.
waiting() {
    wait_for 60 grep -q "^== Waiting for the background build of $1 " "$CASE/out"
}
# built TREE: the builder says it built TREE.
built() {
    [ ! -e "$BUILD_DIR-prebuild/$1.busy" ] && [ "$(cat "$BUILD_DIR-prebuild/$1.done" 2>/dev/null)" = 0 ]
}
# holding STAGE: STAGE's build and its child have started.
holding() {
    [ "$(wc -l 2>/dev/null <"$CASE/$1.builds")" = 2 ]
}
# stopped STAGE: every process of STAGE's background build has ended, and
# the builder too.
stopped() {
    for pid in $(cat "$CASE/$1.builds") $(cat "$BUILD_DIR-prebuild/pid"); do
        wait_for 60 gone "$pid" || fail "$NAME: $pid of the builder still runs"
    done
}

new_case waits
touch "$CASE/two.hold"
run one two shared
waiting b-two || fail "waits: no wait for two's tree: $(cat "$CASE/out")"
grep -q "stage two" "$CASE/events" && fail "waits: stage two went on while its tree was being built"
touch "$CASE/two.go"
ended 0
events "built one here" "stage one" "built two" "stage two" "stage shared"

new_case ready
touch "$CASE/one.hold"
run one two
wait_for 60 built b-two || fail "ready: two's tree not built in the background"
touch "$CASE/one.go"
ended 0
events "built two" "built one here" "stage one" "stage two"
grep -q "Waiting" "$CASE/out" && fail "ready: waited for a tree already built"

new_case fails
touch "$CASE/two.fail"
run one two
ended 0
events "built one here" "stage one" "built two here" "stage two"
grep -q "^== The background build of b-two failed (status 1)" "$CASE/out" ||
    fail "fails: the failure is not shown: $(cat "$CASE/out")"
grep -q "^two: a fake compiler error" "$CASE/out" || fail "fails: the build's log is not shown"

new_case leftovers
mkdir -p "$BUILD_DIR-prebuild"
echo 0 >"$BUILD_DIR-prebuild/b-one.done"
echo 0 >"$BUILD_DIR-prebuild/b-two.done"
: >"$BUILD_DIR-prebuild/b-two.busy"
setsid sh -c 'while kill -0 "$TEST"; do sleep 0.1; done' &
other=$!
PIDS="$PIDS $other"
echo "$other" >"$BUILD_DIR-prebuild/pid"
touch "$CASE/two.hold"
run one two
waiting b-two || fail "leftovers: an earlier run's files stood for this one's build: $(cat "$CASE/out")"
touch "$CASE/two.go"
ended 0
events "built one here" "stage one" "built two" "stage two"
gone "$other" && fail "leftovers: a process that had an earlier builder's id was stopped"

new_case builder-left
touch "$CASE/two.hold"
run one two
waiting b-two || fail "builder-left: no wait: $(cat "$CASE/out")"
wait_for 60 holding two || fail "builder-left: two's background build did not start"
kill -KILL "$RUN"
ended 137
rm "$CASE/two.hold" "$CASE/events"
touch "$CASE/one.hold"
run one two
wait_for 60 built b-two || fail "builder-left: two's tree not built in the background"
touch "$CASE/one.go"
ended 0
stopped two
events "built two" "built one here" "stage one" "stage two"

new_case low-later
touch "$CASE/renice.hold"
run one two
wait_for 60 grep -qs "stage one" "$CASE/events" ||
    fail "low-later: the first stage waited for the builder to lower its priority: $(cat "$CASE/out")"
touch "$CASE/renice.go"
ended 0
events "built one here" "stage one" "built two" "stage two"

new_case stage-fails
touch "$CASE/one.hold" "$CASE/two.hold" "$CASE/one.fails"
run one two three
wait_for 60 holding two || fail "stage-fails: two's background build did not start"
builder=$(cat "$BUILD_DIR-prebuild/pid")
[ "$(ps -o ni= -p "$builder" | tr -d ' ')" = "$PREBUILD_NICE" ] ||
    fail "stage-fails: the builder runs at nice $(ps -o ni= -p "$builder"), not $PREBUILD_NICE"
[ ! -e "/proc/$builder/autogroup" ] || grep -q " nice $PREBUILD_NICE\$" "/proc/$builder/autogroup" ||
    fail "stage-fails: the builder's group runs at $(cat "/proc/$builder/autogroup"), not nice $PREBUILD_NICE"
touch "$CASE/one.go"
ended 1
stopped two
events "built one here"

new_case interrupted
touch "$CASE/two.hold"
run one two
waiting b-two || fail "interrupted: no wait: $(cat "$CASE/out")"
wait_for 60 holding two || fail "interrupted: two's background build did not start"
kill -INT -"$RUN"
ended 130
stopped two
events "built one here" "stage one"

[ "$failures" -eq 0 ] || exit 1
echo "background builds: all cases passed"
