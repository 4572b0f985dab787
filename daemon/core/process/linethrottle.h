// When a kind of log line may go out: one a period (a second) at most. A
// line due sooner is held and counted; it goes out once the period is over,
// whether or not another line of the kind comes, and the line that goes
// out tells how many were left unsaid before it. Time is given, in ms of a
// monotonic clock, so the decision is a plain function of the calls.
// Why not paramlink's LogThrottle: paramlink/src/wire/logthrottle.h says.
#ifndef PORTVANE_LINETHROTTLE_H
#define PORTVANE_LINETHROTTLE_H

#include <QtGlobal>

class LineThrottle {
public:
    static constexpr qint64 kPeriodMs = 1000;

    // A line of the kind is due at nowMs. True when it goes out now, with
    // unsaid the count of lines left unsaid before it; false when it is
    // held.
    bool Offer(qint64 nowMs, int& unsaid);
    // The ms from nowMs until a held line may go out (0: now); -1 when none
    // is held.
    qint64 HeldForMs(qint64 nowMs) const;
    // The held line goes out when its time has come: true, with unsaid the
    // count of the held lines before it. False when none is held or it is
    // too soon.
    bool Release(qint64 nowMs, int& unsaid);
    // The held line goes out at nowMs, its second over or not (the
    // daemon's stop): true, with unsaid as Release; false when none is held.
    bool Flush(qint64 nowMs, int& unsaid);

private:
    bool Open(qint64 nowMs) const;
    void Said(qint64 nowMs, int& unsaid);

    bool _saidAny = false;
    qint64 _lastSaidMs = 0;
    // Lines held since the last one said.
    int _held = 0;
};

#endif
