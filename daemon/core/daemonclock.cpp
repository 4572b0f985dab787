/*
 * Gives milliseconds for deadlines: from an injected source when one is set, otherwise from the
 * monotonic system clock. LeftMs turns a past deadline into 0.
 */
#include "daemonclock.h"

#include <time.h>

qint64 DaemonClock::MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

qint64 DaemonClock::NowMs() const
{
    return _source ? _source() : MonotonicMs();
}

qint64 DaemonClock::LeftMs(qint64 deadlineMs) const
{
    return qMax<qint64>(0, deadlineMs - NowMs());
}
