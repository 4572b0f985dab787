#!/bin/sh
# ./run.sh stopped by SIGTERM while it waits out RUN_FOR, and by SIGINT
# while it runs until stopped: every process it started ends and its lock
# is free, so the next run starts at once; a value the box's store keeps is
# there in the next run (its state folder outlives a run), and what the
# store took from its state file, or set aside and why, is on the screen. The programs
# come from a build (RUN_BIN), so nothing is installed or built. Run it in
# a network namespace of its own (tests/netns-run.sh): it uses the fixed
# ports.
# Usage: run_script_test.sh BIN
set -u
BIN=$(cd "$1" && pwd)
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d /tmp/tovik-run-XXXXXX)
RUN=$WORK/run
. "$SOURCE/tests/support/shelltest.sh"

# gone PID: the process has ended (a zombie has).
gone() {
    ! [ -r "/proc/$1/stat" ] || sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}
# descendants PID: every process below PID.
descendants() {
    for child in $(ps -o pid= --ppid "$1"); do
        echo "$child"
        descendants "$child"
    done
}
# start_run NAME [SIGNAL]: run.sh on RUN with its output in NAME.log, with
# SIGNAL's default action (a background job of a script ignores SIGINT);
# waits until it says it runs (RUNNER: its process id).
start_run() {
    env ${2:+--default-signal=$2} RUN_BIN="$BIN" RUN_DIR="$RUN" RUN_FOR="${RUN_FOR:-}" "$SOURCE/run.sh" \
        >"$WORK/$1.log" 2>&1 &
    RUNNER=$!
    PIDS="$PIDS $RUNNER"
    wait_for 120 grep -q "Press Ctrl-C to stop" "$WORK/$1.log" || fail "$1 did not start: $(tail -n 20 "$WORK/$1.log")"
}
# stop_run NAME SIGNAL: stops the run and checks that it left nothing.
stop_run() {
    started=$(descendants "$RUNNER")
    [ -n "$started" ] || fail "$1: no process started"
    kill -"$2" "$RUNNER"
    wait_for 60 gone "$RUNNER" || fail "$1: run.sh still runs after SIG$2"
    wait "$RUNNER"
    status=$?
    [ "$status" -eq 0 ] || fail "$1: run.sh ended with status $status after SIG$2"
    for pid in $started; do
        wait_for 30 gone "$pid" || fail "$1: process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline")) outlived the run"
    done
    flock -n "$RUN/run.lock" true || fail "$1: the lock is still held"
    grep -q "Stopped. Logs are in $RUN." "$WORK/$1.log" || fail "$1: $(tail -n 5 "$WORK/$1.log")"
}

RUN_FOR=600 start_run first TERM
"$BIN/knobctl" -set eParamID_SystemName "run one" >/dev/null || fail "knobctl -set in the first run"
stop_run first TERM
grep -q "^configstore: no state file $RUN/state/config0.state yet" "$WORK/first.log" ||
    fail "the first run does not show the store's state: $(head -n 5 "$WORK/first.log")"

# Text after the end line: the file is set aside, its values taken.
echo "left over" >>"$RUN/state/config0.state"
start_run second INT
name=$("$BIN/knobctl" -get eParamID_SystemName 2>&1)
[ "$name" = "run one" ] || fail "the system name in the next run: $name"
stop_run second INT
for line in "^configstore: state file $RUN/state/config0.state: line 4: text after the end line" \
    "^configstore: state file $RUN/state/config0.state kept as $RUN/state/config0.state.bad-"; do
    grep -q "$line" "$WORK/second.log" || fail "the second run does not show: $line"
done

[ "$failures" -eq 0 ] || exit 1
echo "run.sh stopped by SIGTERM and SIGINT left nothing behind"
