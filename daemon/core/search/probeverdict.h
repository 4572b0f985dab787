// Whether a converter that answered a probe of its port is taken into a
// slot. A probe at the end of the port's pause (or of a port that is new)
// takes every usable answer: the pause, grown by the port's failures,
// already says how often a converter that keeps failing is tried. A
// hot-plug scan also tries ports whose pause still runs; there the port's
// history decides: a converter lost before it ran that answers as it did
// when it was taken is left out until its pause ends (taking it would only
// add it until its wrapper drops it once more, at every replug of another
// port), any other usable answer is taken at once.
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
    // The port failed or was lost since a converter was last taken on it
    // (a port that did not open is not out), and the probes since then
    // that did not take one.
    bool out = false;
    int probesLeftOut = 0;
};

struct Verdict {
    // The converter's wrapper is built (when its model has one).
    bool take = false;
    // It is taken on a port that was out: one line says so.
    bool takenAgain = false;
};

// due: the port's pause is over, or the port is new.
Verdict For(const PortHistory& history, int result, bool due);

}

#endif
