#!/bin/sh
# Runs the thread-heavy tests of a build again, their cases shuffled and
# repeated, beside as many busy processes as there are cores, so that a test
# that counts on a quiet or a fast machine fails here before it fails on a
# user's. The GoogleTest programs of the store and of Portvane's core
# (--gtest_repeat, --gtest_shuffle, side by side, each in a network
# namespace of its own) and beside them the system tests that wait on
# events through ctest, in up to two rounds: the first longest first (as
# long as the suite before took them in this tree), the second in random
# order; beside them all the soak (ctest label soak) for a minute.
#
#   tests/stress-run.sh BUILD_DIR
#   STRESS_SECONDS=210   the whole run's budget: what is left unstarted then
#                        is skipped with a line saying so (not a failure)
#   STRESS_REPEAT=2      how many times each program runs its cases
#   STRESS_SOAK_SECONDS=60  how long the soak's clients and disturbances run
#   STRESS_BUSY=nproc    busy processes beside the tests
#   JOBS=nproc           parallel ctest jobs
set -e
build=${1:?usage: tests/stress-run.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
budget=${STRESS_SECONDS:-210}
repeat=${STRESS_REPEAT:-2}
soak_seconds=${STRESS_SOAK_SECONDS:-60}
busy=${STRESS_BUSY:-$(nproc 2>/dev/null || echo 2)}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# A program that runs this long hangs: a failure, not the budget's end.
program_cap=240

# The GoogleTest programs, run whole.
programs="store_unit_tests store_socket_tests store_restart_tests store_stress_tests
core_connectresult_tests core_configwrapper_tests core_actions_tests core_slot_tests
core_devicewrapper_tests core_devicefactory_tests core_heaptrimmer_tests core_stop_tests"
# The system tests that wait on events (converters, the store's programs,
# Portvane), by ctest name.
system_tests='^(convsim_program_tests|store_program_tests|store_twoprocess_tests|e2e_setburst_tests|'
system_tests="${system_tests}e2e_scalers_tests|recovery_tests|engine_sim_tests|replay_tests)\\."

started=$(date +%s)
left() { echo $((budget - ($(date +%s) - started))); }

# The busy processes end by themselves after the budget, should this script
# be killed before its trap runs.
. "$here/support/busyloops.sh"
soak_pid=""
program_pids=""
end_all() {
    stop_busy
    for pid in $program_pids; do
        kill "$pid" 2>/dev/null || true
    done
    [ -z "$soak_pid" ] || kill "$soak_pid" 2>/dev/null || true
}
trap end_all EXIT
trap 'exit 130' INT TERM
start_busy "$busy" $((budget + 2 * program_cap))
echo "$busy busy processes beside the tests; budget ${budget} s"

# The soak runs beside the programs and the rounds below, in a network
# namespace of its own, from the start; it is waited for after them.
soak_log="$build/stress-soak.log"
TOVIK_SOAK_SECONDS=$soak_seconds ctest --test-dir "$build" --output-on-failure -L soak \
    </dev/null >"$soak_log" 2>&1 &
soak_pid=$!
soak_from=$(date +%s)

failed=""
# The programs run side by side, each in a network namespace of its own,
# and are reported in order once all have ended.
limit=$program_cap
remaining=$(left)
[ "$remaining" -lt "$limit" ] && limit=$remaining
for name in $programs; do
    program=$(find "$build" -type f -name "$name" -perm -u+x | head -n 1)
    if [ -z "$program" ]; then
        echo "stress: $name is not built in $build"
        exit 1
    fi
    rm -f "$build/stress-$name.status"
    (
        from=$(date +%s)
        status=0
        timeout "$limit" "$here/netns-run.sh" "$program" --gtest_repeat="$repeat" --gtest_shuffle \
            </dev/null >"$build/stress-$name.log" 2>&1 || status=$?
        echo "$status $(($(date +%s) - from))" >"$build/stress-$name.status"
    ) &
    program_pids="$program_pids $!"
done
# Up to two rounds of the system tests beside the programs, as --repeat
# until-fail:2 would run them; a round starts only while the budget is not
# spent, the second only when what is left would hold another like the
# first. The first runs the longest first (ctest's order, from the times
# the suite before left in this tree), so that none ends the round alone;
# the second in random order. A running test is never cut short: each has
# ctest's own time-out as its hang guard.
round=1
took=0
while [ "$round" -le 2 ]; do
    remaining=$(left)
    if [ "$remaining" -le 0 ] || [ "$remaining" -lt "$took" ]; then
        echo "stress: budget spent; system tests round $round not run"
        break
    fi
    from=$(date +%s)
    log="$build/stress-ctest-$round.log"
    order=""
    [ "$round" -eq 1 ] || order=--schedule-random
    # shellcheck disable=SC2086
    if ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 -R "$system_tests" \
        $order </dev/null >"$log" 2>&1; then
        took=$(($(date +%s) - from))
        echo "stress: system tests round $round: $(grep -E 'tests passed' "$log") in $took s"
    else
        tail -n 60 "$log"
        echo "stress: system tests failed in round $round; the whole output is in $log"
        failed="$failed system-tests"
        break
    fi
    round=$((round + 1))
done

# The programs reported once the rounds are done.
for pid in $program_pids; do
    wait "$pid" || true
done
program_pids=""
for name in $programs; do
    log="$build/stress-$name.log"
    status=1
    took=0
    [ ! -s "$build/stress-$name.status" ] || read -r status took <"$build/stress-$name.status"
    if [ "$status" -eq 0 ]; then
        echo "stress: $name x$repeat shuffled: passed in $took s"
    elif [ "$status" -eq 124 ] && [ "$limit" -lt "$program_cap" ]; then
        echo "stress: budget spent during $name (no failure before it)"
    else
        if [ "$status" -eq 124 ]; then
            echo "stress: $name did not end within $limit s; where it was:"
            tail -n 15 "$log"
        else
            grep -E '^\[  FAILED  \]|: Failure$|^Note: Randomizing tests' "$log" | head -n 40 || true
        fi
        echo "stress: $name failed (status $status, $took s); its output is in $log"
        failed="$failed $name"
    fi
done

if [ -n "$soak_pid" ]; then
    soak=$soak_pid
    # Ended: the trap has nothing left to stop.
    soak_pid=""
    if wait "$soak"; then
        echo "stress: soak of ${soak_seconds} s passed in $(($(date +%s) - soak_from)) s"
    else
        tail -n 60 "$soak_log"
        echo "stress: the soak failed; its whole output is in $soak_log"
        failed="$failed soak"
    fi
fi

if [ -n "$failed" ]; then
    echo "stress: failed:$failed"
    exit 1
fi
echo "stress: passed in $(($(date +%s) - started)) s"
