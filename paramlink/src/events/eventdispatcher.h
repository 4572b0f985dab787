// The library threads of this process's configs. Each config's events go
// through one strand (ListenerQueue), never run by two threads at once, so
// the order per config is kept.
//
// One thread holds the poll: it waits for the socket configs' data
// (ClientIO), reads it and calls the listeners of what it read at once.
// A strand made ready elsewhere goes to the thread delivering already, or
// wakes the poller. So an event costs no thread start and no wake-up
// beyond the one that brought it. The other free threads are spares, which
// sleep until the stuck timer or a wake-up: the timer is set while the
// poller delivers or strands wait for a delivering thread, and when it goes
// off with the poller still in the turn it had (a listener that does not
// return), a spare takes the poll over, and another spare is started
// behind it; the stuck thread goes on delivering once it comes back. The
// accounting, in one sentence: the poller delivers only while a spare
// waits behind it (poolstep.h).
//
// Threads beyond kKeptThreads end after kIdleMs spare; at kMaxThreads the
// poller only reads sockets and strands wait for a thread (logged).
#ifndef PARAMLINK_EVENTDISPATCHER_H
#define PARAMLINK_EVENTDISPATCHER_H

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "events/poolstep.h"
#include "events/sparewait.h"
#include "wire/logthrottle.h"

namespace paramlink {

class ListenerQueue;

class EventDispatcher {
public:
    static constexpr int kStuckMs = 25;
    static constexpr int kIdleMs = 2000;
    static constexpr int kKeptThreads = 2;
    static constexpr int kMaxThreads = 64;

    // The process's dispatcher; it lives until the process ends.
    static EventDispatcher& Instance();

    // The strand has events waiting and is on no list yet.
    void Schedule(std::shared_ptr<ListenerQueue> strand);
    // At least one thread runs (sockets need reading).
    void Start();
    // Threads alive now.
    int Threads();
    // The counts the accounting keeps, for tests.
    struct Census {
        int threads = 0;
        int spares = 0;
        int delivering = 0;
        bool pollerWaits = false;
        bool timerArmed = false;
        // Spares woken so far, by the timer or a wake-up.
        long spareWakes = 0;
    };
    Census Count();

private:
    // Not the library's test clock (wire/clock.h): turns are timed for real.
    using SteadyClock = std::chrono::steady_clock;
    // An event thread's own record, on its stack.
    struct Worker {
        SteadyClock::time_point turnStart;
    };
    // The worker's turn is younger than the stuck time.
    static bool Fresh(const Worker& w, SteadyClock::time_point now)
    {
        return now - w.turnStart < std::chrono::milliseconds(kStuckMs);
    }

    EventDispatcher() = default;
    void work();
    // With _mutex held: the poller's rounds, until it loses the poll.
    void pollLocked(std::unique_lock<std::mutex>& lock, Worker& self);
    // With _mutex held: a spare's round; false when the thread is to end.
    bool spareLocked(std::unique_lock<std::mutex>& lock, Worker& self);
    // With _mutex held: a spare decides; true when it took the poll.
    bool spareStepLocked(Worker& self);
    // With _mutex held: whether the poller's step has it deliver (after
    // starting a spare, when it asks so); notes the cap.
    bool deliversLocked(PoolStep step);
    // With _mutex held: delivers strands while any are ready.
    void deliverLocked(std::unique_lock<std::mutex>& lock, Worker& self);

    PoolView viewLocked(SteadyClock::time_point now) const;
    // With _mutex held: the start of the newest fresh turn; false when no
    // turn is fresh.
    bool newestFreshLocked(SteadyClock::time_point now, SteadyClock::time_point& start) const;
    std::shared_ptr<ListenerQueue> popLocked();
    bool startThreadLocked();
    // The stuck timer is set while the poller delivers or strands wait for
    // a delivering thread, for when the newest fresh turn turns stuck.
    bool timerNeededLocked() const;
    void armLocked();
    void disarmIfUnneededLocked();
    void noteAtCapLocked();

    std::mutex _mutex;
    std::deque<std::shared_ptr<ListenerQueue>> _ready;
    int _threads = 0;
    int _spares = 0;
    // The thread holding the poll, and whether it waits for socket data
    // now (else it delivers).
    Worker* _poller = nullptr;
    bool _pollerWaits = false;
    std::vector<Worker*> _delivering;
    bool _wakePending = false;
    bool _timerArmed = false;
    bool _atCap = false;
    long _spareWakes = 0;
    SpareWait _spareWait;
    LogThrottle _atCapLog;
};

} // namespace paramlink

#endif
