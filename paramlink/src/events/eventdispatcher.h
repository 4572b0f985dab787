// The library threads of this process's configs. Each config's events go
// through one strand (ListenerQueue), never run by two threads at once, so
// the order per config is kept.
//
// One thread holds the poll: it waits for the socket configs' data
// (ClientIO), reads it and calls the listeners of what it read at once.
// A strand made ready elsewhere goes to the thread delivering already, or
// wakes the poller. So an event costs no thread start and no wake-up
// beyond the one that brought it. The other free threads are spares, which
// sleep until the stuck timer or a wake-up: when the timer goes off with
// the poller still in the turn it had (a listener that does not return),
// a spare takes the poll over, and another spare is started behind it;
// the stuck thread goes on delivering once it comes back. Who does what,
// and when the timer is set, is the bookkeeping of EventPool; this class
// runs it on real threads, waits and timer.
//
// Threads beyond kKeptThreads end after kIdleMs spare; at kMaxThreads the
// poller only reads sockets and strands wait for a thread (logged).
#ifndef PARAMLINK_EVENTDISPATCHER_H
#define PARAMLINK_EVENTDISPATCHER_H

#include <memory>

#include "events/eventpool.h"
#include "events/sparewait.h"

namespace paramlink {

class ListenerQueue;

class EventDispatcher : private PoolPorts {
public:
    // The pool's limits, as it runs here.
    static constexpr int kStuckMs = EventPool::Limits{}.stuckMs;
    static constexpr int kIdleMs = EventPool::Limits{}.idleMs;
    static constexpr int kKeptThreads = EventPool::Limits{}.keptThreads;
    static constexpr int kMaxThreads = EventPool::Limits{}.maxThreads;

    // The process's dispatcher; it lives until the process ends.
    static EventDispatcher& Instance();

    // The strand has events waiting and is on no list yet.
    void Schedule(std::shared_ptr<ListenerQueue> strand);
    // At least one thread runs (sockets need reading).
    void Start();
    // Threads alive now.
    int Threads();
    EventPool::Census Count();

private:
    EventDispatcher();
    // One event thread's loop of the pool's steps.
    void work();

    // PoolPorts
    bool StartThread() override;
    void WakePoller() override;
    void WakeSpare() override;
    void SetTimer(Clock::duration in) override;
    void UnsetTimer() override;

    SpareWait _spareWait;
    EventPool _pool;
};

} // namespace paramlink

#endif
