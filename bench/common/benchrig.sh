# What the benchmark scripts share, sourced from the tree's top by a script
# that defines fail and SMOKE: valgrind, the box's config-0 store and the
# four simulated ROI scalers. A process started here joins PIDS, which the
# script's cleanup ends.

# need_valgrind NAME: installs valgrind when it is missing; a smoke run
# says NAME skipped and ends the script instead.
need_valgrind() {
    command -v valgrind >/dev/null 2>&1 && return 0
    if [ "$SMOKE" = 1 ]; then
        echo "$1: valgrind is not installed; skipped"
        exit 0
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends valgrind >/dev/null ||
        fail "cannot install valgrind"
}

# start_store BIN DIR: BIN's config-0 store, its log in DIR, once it
# serves; STORE is its pid.
start_store() {
    "$1/tovik-configstore" >"$2/store.log" 2>&1 &
    STORE=$!
    PIDS="$PIDS $STORE"
    i=0
    until grep -q 'serving config 0' "$2/store.log"; do
        i=$((i + 1)); [ $i -lt 100 ] || fail "the config-0 store did not start"; sleep 0.1
    done
}

# start_scalers BIN DIR: BIN's simulator as the four ROI scaler models
# (types 5, 14, 18 and 19) answering after the wire time, each on its link
# in DIR once it is there; PORTS lists the links for
# PORTVANE_SERIAL_PORTS, SIMS the simulators' pids.
start_scalers() {
    PORTS=""
    SIMS=""
    for type in 5 14 18 19; do
        "$1/tovik-convsim" --link "$2/tty$type" --type "$type" --wire-time >"$2/sim$type.log" 2>&1 &
        SIMS="$SIMS $!"
        PIDS="$PIDS $!"
        i=0
        until [ -e "$2/tty$type" ]; do
            i=$((i + 1)); [ $i -lt 100 ] || fail "converter $type did not start"; sleep 0.1
        done
        PORTS="${PORTS:+$PORTS:}$2/tty$type"
    done
}
