// How far a converter is behind its clients' sets: the age of the oldest
// set the store acknowledged that has not reached the converter yet (it
// waits in the backlog, or it was handed over and the converter has not
// taken the write that carries it). A converter that falls kBehindMs
// behind is said once, with how far; once nothing waits for it any more,
// once more, with the most it was behind; never per set. Times are ms of a
// monotonic clock handed in by the caller, so the decision is a plain
// function of the calls.
#ifndef PORTVANE_LAGWATCH_H
#define PORTVANE_LAGWATCH_H

#include <QtGlobal>

class LagWatch {
public:
    // A converter served at the line's pace is well within a second behind
    // even under a drag; one this far behind is not.
    static constexpr qint64 kBehindMs = 5000;

    enum class Say { Nothing, Behind, CaughtUp };

    // A run was handed over whose oldest set was acknowledged at sinceMs.
    void HandedOver(qint64 sinceMs);
    // Every set handed over so far reached the converter, or was given up.
    void Settled();
    // What to say at nowMs, the oldest set still waiting to be handed over
    // acknowledged at waitingSinceMs (-1: none waits).
    Say Check(qint64 nowMs, qint64 waitingSinceMs);
    // Whether a set waits for the converter (as the last Check found it).
    bool Waiting() const { return _waiting; }
    // How far behind at the last Check, and the most since it fell behind.
    qint64 BehindMs() const { return _behindMs; }
    qint64 MostBehindMs() const { return _mostMs; }

private:
    // The oldest set handed over that has not reached the converter; -1
    // when none.
    qint64 _handedSince = -1;
    bool _behind = false;
    bool _waiting = false;
    qint64 _behindMs = 0;
    qint64 _mostMs = 0;
};

#endif
