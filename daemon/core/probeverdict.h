// What becomes of a converter that answered a probe of its port: taken into
// a slot or left out, and which lines the log gets. A converter taken with
// a result other than 0 (it answers, but something is missing, e.g. its
// configuration cannot be read) and lost since is left out while it
// answers so; a clean answer or hot-plug brings it back. Taking it again
// would only add it until its wrapper drops it once more, on every probe.
// The log says what changes, not what every probe finds again.
#ifndef PORTVANE_PROBEVERDICT_H
#define PORTVANE_PROBEVERDICT_H

namespace ProbeVerdict {

// What a port showed since it was last new to the factory (never seen, or
// hot-plug).
struct PortHistory {
    // Its last converter was taken with a result other than 0 and lost.
    bool lostDegraded = false;
    // The probe before left such a converter out.
    bool leftOut = false;
    // The result of the last identification, when there was one.
    bool answered = false;
    int lastResult = 0;
};

struct Verdict {
    // The converter's wrapper is built (when its model has one).
    bool take = false;
    // The identification result is written to the log: a result other
    // than 0 that the port did not give last time.
    bool logResult = false;
    // The converter is left out, the first time in a row: one line.
    bool logLeftOut = false;
};

Verdict For(const PortHistory& history, int result);

}

#endif
