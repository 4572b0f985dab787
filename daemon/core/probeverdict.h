// Whether a converter that answered a probe of its port is taken into a
// slot, decided by what became of the last converter taken there, not by
// the answer alone. One that ran (its wrapper completed a status cycle)
// and was lost is taken again whatever non-fatal result it gives. One lost
// before it ran is left out while it answers as it did when it was taken
// (taking it would only add it until its wrapper drops it once more), until
// its port's pause has grown to the longest: from then on each probe tries
// it again, so a converter whose first run failed for a passing reason
// comes back within a minute or so, and one that cannot run is added once
// a longest pause at most. An answer other than that one, or its port
// plugged again (a new history), lets it be tried again at once.
#ifndef PORTVANE_PROBEVERDICT_H
#define PORTVANE_PROBEVERDICT_H

namespace ProbeVerdict {

enum class Loss {
    None,      // nothing taken since the port was new, or it is held
    BeforeRun, // lost while it was taken or before its first status cycle
    AfterRun,  // lost after it ran
};

// What a port showed since it was new to the factory (never seen, or its
// node made anew).
struct PortHistory {
    Loss loss = Loss::None;
    // The identification result the lost converter was taken with.
    int lostResult = 0;
    // The port failed, was lost or left out since a converter was last
    // taken on it, and the probes since then that did not take one.
    bool out = false;
    int probesLeftOut = 0;
    // The port's pause has grown to the longest.
    bool longestPause = false;
};

struct Verdict {
    // The converter's wrapper is built (when its model has one).
    bool take = false;
    // It is taken on a port that was out: one line says so.
    bool takenAgain = false;
};

Verdict For(const PortHistory& history, int result);

}

#endif
