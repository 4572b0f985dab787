// The event threads' bookkeeping, apart from the threads themselves: who
// holds the poll, who delivers, who waits as a spare, which strands are
// ready, and when the stuck timer is to go off. It makes no system call
// and starts no thread: what it needs of the world (a thread started, the
// poller or a spare woken, the stuck timer set) goes through PoolPorts, and
// its clock is given, so tables of scenarios drive it step by step
// (EventDispatcher runs it on real threads).
//
// A thread's life is a loop: Next says what it does now (poll, run one
// strand's turn, wait as a spare, or end); when that is over, the thread
// says how it went (Delivered, Woken; a poll needs no word) and asks Next
// again.
//
// The accounting, in one sentence: the poller delivers only while a spare
// waits behind it, and never a strand it was once stuck in (poolstep.h).
// The stuck timer: while a turn in progress could hold up the sockets (the
// poller's) or strands that wait (the newest turn's), it is set to go off
// no later than when that turn turns stuck. It is set when such a need comes and it is not set yet (or set
// later); when the poller's round of turns ends with no need left, it is
// unset, unless rounds have come close together for a while and the next,
// coming as long after this one as this one came after the last, would
// begin before it goes off; when it goes off, the spare it wakes sets it
// again while a need remains. So a stream of events sets it about once per
// stuck time, events far apart (or in short clusters) set and unset it
// each, and neither wakes a spare for every event.
#ifndef PARAMLINK_EVENTPOOL_H
#define PARAMLINK_EVENTPOOL_H

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "events/poolstep.h"
#include "events/sparewait.h"
#include "wire/clock.h"
#include "wire/logthrottle.h"

namespace paramlink {

// A config's events on their way to its listeners, one turn at a time
// (ListenerQueue).
class Strand {
public:
    virtual ~Strand() = default;
    // Delivers some of what waits; true when more waits.
    virtual bool RunTurn() = 0;

    // The pool's, under its lock (its rule: EventPool's members). Where the
    // strand is: on no list, on the ready list of its speed, or held by the
    // thread whose turn of it runs.
    enum class Place { Idle, Listed, Held };
    Place place = Place::Idle;
    // Held, and scheduled again meanwhile: listed when the turn is over.
    bool again = false;
    // A turn of it in the poller's hands went past the stuck time, so the
    // poller leaves it to other threads.
    bool slow = false;
    // The order in which the ready strands were listed, across both lists.
    std::uint64_t listedAs = 0;
};

// What the pool asks of the world around it.
class PoolPorts {
public:
    virtual ~PoolPorts() = default;
    // A new thread that runs the pool's steps; false when none could start.
    virtual bool StartThread() = 0;
    // Ends the poller's wait for socket data, now or its next.
    virtual void WakePoller() = 0;
    // Ends one spare's wait, now or the next one's.
    virtual void WakeSpare() = 0;
    // The stuck timer goes off once, this long from now (at once when not
    // positive), in place of a setting that has not gone off yet.
    virtual void SetTimer(Clock::duration in) = 0;
    // It does not go off.
    virtual void UnsetTimer() = 0;
    // The accounting broke the rule named: this logs it, and the pool ends
    // the process once it returns. A test's ports may throw instead, to
    // tell the order of steps that broke it.
    virtual void Broken(const std::string& rule);
};

// One event thread's record, kept by the thread.
struct PoolWorker {
    enum class Role { Spare, Poller, Deliverer, Ended };
    Role role = Role::Spare;
    // Among the delivering threads, and when its turn began.
    bool delivering = false;
    Clock::time_point turnStart;
    // The strand of the turn it runs.
    std::shared_ptr<Strand> strand;
};

// What a thread does next.
struct PoolTask {
    enum class Kind { Poll, Deliver, Wait, End };
    Kind kind = Kind::Poll;
    // Deliver: the strand whose turn it runs.
    std::shared_ptr<Strand> strand;
    // Wait: for a wake-up or the stuck timer, at most this long (-1: no
    // bound).
    int waitMs = -1;
};

class EventPool {
public:
    // Rounds in a row, each less than the stuck time after the last, after
    // which the timer is left set between rounds: a setting and an
    // unsetting a round cost less than the spare's wake-up at the end of
    // fewer.
    static constexpr int kCloseRounds = 16;

    // The stuck time, how long a spare beyond the kept ones waits before it
    // ends, the threads kept and the most that run: the dispatcher's.
    struct Limits {
        int stuckMs = 25;
        int idleMs = 2000;
        int keptThreads = 2;
        int maxThreads = 64;
    };
    // The counts the accounting keeps, for tests.
    struct Census {
        int threads = 0;
        int spares = 0;
        int delivering = 0;
        int ready = 0;
        // Of the ready ones, slow.
        int slowReady = 0;
        bool pollerWaits = false;
        bool timerSet = false;
        // When it goes off, if set; a wake-up is on its way to a thread
        // for ready strands, or to a spare for slow ones.
        Clock::time_point timerAt;
        bool wakePending = false;
        bool slowWakeOnItsWay = false;
        // Spares woken so far, by the timer or a wake-up, and the times the
        // timer was set and unset.
        long spareWakes = 0;
        long timerSettings = 0;
        long timerUnsettings = 0;
        // Polls taken from a stuck poller (each leaves the strand it was
        // stuck in slow), and the wake-ups sent for slow strands: one for
        // each of their turns, whatever the timer does.
        long pollsTaken = 0;
        long slowWakeUps = 0;
    };

    EventPool(PoolPorts& ports, Clock clock, Limits limits);
    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;

    // The strand has events waiting. fromPoller: the poller made it ready
    // while reading sockets; it delivers it once its round ends. A strand
    // listed already stays where it is; one held in a turn is listed when
    // its thread reports the turn over.
    void Schedule(std::shared_ptr<Strand> strand, bool fromPoller);
    // At least one thread runs (sockets need reading).
    void Start();

    // A thread's steps.
    PoolTask Next(PoolWorker& self);
    // Its turn is over; more: the strand has more waiting.
    void Delivered(PoolWorker& self, bool more);
    // Its wait as a spare is over.
    void Woken(PoolWorker& self, const SpareWait::Woken& woken);

    Census Count();
    int Threads();

private:
    using Role = PoolWorker::Role;

    // With _mutex held, each.
    PoolTask nextLocked(PoolWorker& self, Clock::time_point now);
    bool fresh(const PoolWorker& w, Clock::time_point now) const;
    PoolView viewLocked(Clock::time_point now) const;
    // The poller's step: a turn, or the poll.
    PoolTask pollerTaskLocked(PoolWorker& self, Clock::time_point now);
    // A spare's step: false when it took the poll (its task is then the
    // poller's), else task is its wait.
    bool spareTaskLocked(PoolWorker& self, Clock::time_point now, PoolTask& task);
    // Whether the poller's step has it deliver (after starting a spare,
    // when it asks so); notes the cap.
    bool deliversLocked(PoolStep step);
    // A turn of the first ready strand (the first not slow, for the
    // poller).
    PoolTask turnLocked(PoolWorker& self, Clock::time_point now);
    void stopDeliveringLocked(PoolWorker& self);
    bool anyReadyLocked() const { return !_ready.empty() || !_slowReady.empty(); }
    int readyLocked() const { return int(_ready.size() + _slowReady.size()); }
    void pushLocked(std::shared_ptr<Strand> strand);
    // The first listed (the first not slow, for the poller), now held.
    std::shared_ptr<Strand> popLocked(bool poller);
    // The strand held in the poller's turn becomes slow.
    void makeSlowLocked(Strand& strand);
    void checkCountsLocked() const;
    [[noreturn]] void broken(const char* rule) const;
    // Carries out a step another thread's strand, or a slow one, asks for
    // (leaving it to a deliverer, waking the poller or a spare, starting a
    // thread, or noting the cap).
    void carryOutLocked(PoolStep step, Clock::time_point now);
    // The same for the slow strands that wait.
    void forSlowStrandLocked(Clock::time_point now);
    bool startThreadLocked();
    // When the stuck timer must go off (see the header); false when no
    // turn in progress needs it.
    bool stuckDueLocked(Clock::time_point now, Clock::time_point& due) const;
    void setTimerLocked(Clock::time_point now);
    // The poller's round of turns began or ended (see the header).
    void roundBeganLocked(Clock::time_point now);
    void roundEndedLocked(Clock::time_point now);
    void noteAtCapLocked();

    PoolPorts& _ports;
    const Clock _clock;
    const Limits _limits;

    std::mutex _mutex;
    // The rule of the accounting: a strand is in one place at a time (on
    // no list, once on the ready list of its speed, or held by the one
    // thread whose turn of it runs), its speed changes only while it is
    // held, and the spares and the delivering threads are among the
    // threads started. Every step checks what it touches, in every build;
    // a broken rule ends the process with a line that names it.
    //
    // The ready strands, not slow and slow, each in the order listed.
    std::deque<std::shared_ptr<Strand>> _ready;
    std::deque<std::shared_ptr<Strand>> _slowReady;
    std::uint64_t _listings = 0;
    int _threads = 0;
    int _spares = 0;
    // The thread holding the poll, and whether it waits for socket data
    // now (else it delivers).
    PoolWorker* _poller = nullptr;
    bool _pollerWaits = false;
    std::vector<PoolWorker*> _delivering;
    bool _wakePending = false;
    // A spare was woken for slow strands and no spare has looked since.
    bool _slowWakeOnItsWay = false;
    // The stuck timer is set to go off at _timerAt.
    bool _timerSet = false;
    Clock::time_point _timerAt;
    // The poller's rounds of turns: when the last ended, how long before
    // the one now (or last) begun, and how many in a row began less than
    // the stuck time after the one before.
    bool _rounds = false;
    Clock::time_point _roundEnd;
    Clock::duration _roundGap{};
    int _closeRounds = 0;
    bool _atCap = false;
    long _spareWakes = 0;
    long _timerSettings = 0;
    long _timerUnsettings = 0;
    long _pollsTaken = 0;
    long _slowWakeUps = 0;
    LogThrottle _atCapLog;
};

} // namespace paramlink

#endif
