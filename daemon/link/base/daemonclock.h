// The daemon's one kind of monotonic time: milliseconds on the system's
// monotonic clock (CLOCK_MONOTONIC, as the steady clock and Qt's timers
// read it), or on a source a test gives, so that what depends on time (a
// busy answer's span, a drain's stall, a line's second, the stop's
// deadlines) is a plain function of what the clock reads. Cheap to copy.
#ifndef PORTVANE_DAEMONCLOCK_H
#define PORTVANE_DAEMONCLOCK_H

#include <QtGlobal>

#include <functional>
#include <time.h>

class DaemonClock {
public:
    using Source = std::function<qint64()>;

    // The monotonic clock.
    DaemonClock() = default;
    explicit DaemonClock(Source source) : _source(std::move(source)) {}

    qint64 NowMs() const { return _source ? _source() : MonotonicMs(); }
    // The ms left until deadlineMs; 0 once it has come.
    qint64 LeftMs(qint64 deadlineMs) const { return qMax<qint64>(0, deadlineMs - NowMs()); }

    // The monotonic clock's reading, what the serial reads, the fibers'
    // waits and the stop compare; async-signal-safe, so a signal handler
    // may stamp with it.
    static qint64 MonotonicMs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

private:
    // Empty: the monotonic clock.
    Source _source;
};

#endif
