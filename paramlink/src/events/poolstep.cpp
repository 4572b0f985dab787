#include "events/poolstep.h"

namespace paramlink {

namespace {
// A spare may leave the poller's back to deliver: another stays behind it,
// or the poller waits for data (it starts a spare before it delivers).
bool SpareMayLeave(const PoolView& pool) { return pool.spares > 1 || pool.pollerWaits; }
} // namespace

PoolStep ForPoller(const PoolView& pool)
{
    // It delivers while a spare waits behind it.
    if (pool.spares > 0)
        return PoolStep::Deliver;
    if (pool.threads < pool.maxThreads)
        return PoolStep::StartSpareThenDeliver;
    return PoolStep::AtCap;
}

PoolStep ForSpare(const PoolView& pool, bool strandsReady)
{
    // The sockets are read whatever the listeners do.
    if (pool.pollerStuck)
        return PoolStep::TakePoll;
    if (pool.slowReady && SpareMayLeave(pool))
        return PoolStep::DeliverSlow;
    if (!strandsReady)
        return PoolStep::Nothing;
    if (pool.fresh > 0)
        return PoolStep::LeaveToDeliverer;
    // Every thread that delivers is stuck, but the poller waits for data.
    return pool.pollerWaits ? PoolStep::WakePoller : PoolStep::Nothing;
}

PoolStep ForOtherThread(const PoolView& pool)
{
    if (pool.wakePending)
        return PoolStep::Nothing;
    // One thread delivers while it keeps up: no wake-up, no thread
    // started, no contention for an event. A spare hears the stuck timer
    // should it stop keeping up.
    if (pool.fresh > 0 && pool.spares > 0)
        return PoolStep::LeaveToDeliverer;
    if (pool.pollerWaits)
        return PoolStep::WakePoller;
    if (pool.spares > 0)
        return PoolStep::WakeSpare;
    if (pool.threads < pool.maxThreads)
        return PoolStep::StartThread;
    return PoolStep::AtCap;
}

PoolStep ForSlowStrand(const PoolView& pool)
{
    if (pool.spares > 0 && SpareMayLeave(pool))
        return PoolStep::WakeSpare;
    if (pool.threads < pool.maxThreads)
        return PoolStep::StartThread;
    return PoolStep::AtCap;
}

bool SpareMayEnd(const PoolView& pool, int kept, bool strandsReady)
{
    return pool.threads > kept && pool.spares > 1 && !strandsReady;
}

} // namespace paramlink
