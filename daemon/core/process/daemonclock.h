// The daemon's one kind of monotonic time: milliseconds on the system's
// monotonic clock (CLOCK_MONOTONIC, as the steady clock and Qt's timers
// read it), or on a source a test gives, so that what depends on time (a
// line's second, the stop's deadlines) is a plain function of what the
// clock reads. Cheap to copy.
#ifndef PORTVANE_DAEMONCLOCK_H
#define PORTVANE_DAEMONCLOCK_H

#include <QtGlobal>

#include <functional>

class DaemonClock {
public:
    using Source = std::function<qint64()>;

    // The monotonic clock.
    DaemonClock() = default;
    explicit DaemonClock(Source source) : _source(std::move(source)) {}

    qint64 NowMs() const;
    // The ms left until deadlineMs; 0 once it has come.
    qint64 LeftMs(qint64 deadlineMs) const;
    // The monotonic clock's reading, also from a signal handler.
    static qint64 MonotonicMs();

private:
    // Empty: the monotonic clock.
    Source _source;
};

#endif
