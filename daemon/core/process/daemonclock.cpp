/*
 * Reads the source a test gives, else the system's monotonic clock. LeftMs never goes below zero.
 */
#include "daemonclock.h"

#include "base/monotonicms.h"

qint64 DaemonClock::MonotonicMs()
{
    return ::MonotonicMs();
}

qint64 DaemonClock::NowMs() const
{
    return _source ? _source() : MonotonicMs();
}

qint64 DaemonClock::LeftMs(qint64 deadlineMs) const
{
    return qMax<qint64>(0, deadlineMs - NowMs());
}
