#include "events/poolstep.h"

namespace paramlink {

namespace {
// The thread asking delivers, while a spare waits behind it.
PoolStep DeliverKeepingASpare(const PoolView& pool, int sparesBesides)
{
    if (sparesBesides > 0)
        return PoolStep::Deliver;
    if (pool.threads < pool.maxThreads)
        return PoolStep::StartSpareThenDeliver;
    return PoolStep::AtCap;
}
} // namespace

PoolStep ForPoller(const PoolView& pool) { return DeliverKeepingASpare(pool, pool.spares); }

PoolStep ForSpare(const PoolView& pool, bool strandsReady)
{
    // The sockets are read whatever the listeners do.
    if (pool.pollerStuck)
        return PoolStep::TakePoll;
    if (!strandsReady)
        return PoolStep::Nothing;
    if (pool.fresh > 0)
        return PoolStep::LeaveToDeliverer;
    if (pool.pollerWaits)
        return PoolStep::WakePoller;
    // Every delivering thread is stuck: this one delivers, another spare
    // waits behind it.
    return DeliverKeepingASpare(pool, pool.spares - 1);
}

PoolStep ForOtherThread(const PoolView& pool)
{
    if (pool.wakePending)
        return PoolStep::Nothing;
    // One thread delivers while it keeps up: no wake-up, no thread
    // started, no contention for an event.
    if (pool.fresh > 0)
        return PoolStep::LeaveToDeliverer;
    if (pool.pollerWaits)
        return PoolStep::WakePoller;
    if (pool.spares > 0)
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
