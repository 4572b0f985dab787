// The event threads in every order of their steps, in a small world: three
// event threads at most, two listener queues, a writer pushing on a thread
// of its own and the poller reading pushes from the sockets, the stuck time
// passing at any point, the stuck timer going off, spares' waits ending.
// A depth-first search walks every choice of what happens next (a state
// seen before is not walked again) and, after every step, checks the pool's
// accounting against its lists and against what the threads do: what is
// ready and what is slow, who holds which strand, one thread in a strand's
// turn at a time, each event delivered once and in order. Where nothing
// can happen any more but a push or time passing, nothing waits that a
// thread could take, and the sockets are read; with one listener that
// never returns, the same holds for the other queue's events.
//
// The world drives the pool's steps (EventPool) and the listener queue's
// (QueueBook) as the event threads, the writer and the poller run them,
// with what the pool asks of the world (threads started, wake-ups, the
// timer) kept as the kernel keeps it. No thread runs: the search replays
// each path from the start. POOLWORLD=pushes,stuck,idle walks a larger
// world by hand (2,0,1 lets a spare's bounded wait run out; 3,1,0 takes
// minutes).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "events/eventpool.h"
#include "events/queuebook.h"
#include "manualclock.h"

namespace {

using paramlink::Clock;
using paramlink::EventPool;
using paramlink::OwnedChange;
using paramlink::PoolTask;
using paramlink::PoolWorker;
using paramlink::QueueBook;
using paramlink::SpareWait;
using paramlink::Strand;

constexpr int kThreads = 3;
constexpr int kStrands = 2;
constexpr int kStuckMs = 25;
// Changes in one turn: small, so that a turn leaves more behind.
constexpr size_t kTurn = 2;

// What may happen, at most, in one world.
struct Budget {
    // Events pushed, by the writer or read by the poller.
    int pushes = 2;
    // Times the stuck time passes (beyond the timer's going off).
    int stuckPasses = 1;
    // Spares' bounded waits that run out.
    int idleEnds = 0;
    // A queue whose listener, once called, never returns (-1: none).
    int frozen = -1;
};

// The pool's strand: the world runs the queue's steps itself.
struct ModelStrand : Strand {
    bool RunTurn() override { return false; }
};

// The pool broke its own rule: the search reports the path.
struct BrokenRule {
    std::string rule;
};

enum class Move : std::uint8_t {
    Start,       // the pool starts (sockets need reading)
    Step,        // thread n takes its next step
    Push,        // the writer queues an event for strand n
    Schedule,    // the writer hands its strand to the pool
    Read,        // the poller reads an event for strand n
    SpareWake,   // thread n, a spare, hears a wake-up
    SpareTimer,  // thread n, a spare, hears the stuck timer
    SpareIdle,   // thread n's bounded wait runs out
    TimerOff,    // the stuck timer goes off
    StuckPasses, // the stuck time passes
};

struct Choice {
    Move move;
    int n;
};

std::string Describe(const Choice& c)
{
    static const char* const names[] = {"pool starts",     "thread step",       "writer pushes",
                                        "writer schedules", "poller reads",      "spare hears a wake-up",
                                        "spare hears the timer", "spare's wait runs out", "timer goes off",
                                        "stuck time passes"};
    return std::string(names[int(c.move)]) + " " + std::to_string(c.n);
}

class World : public paramlink::PoolPorts {
public:
    explicit World(const Budget& budget)
        : _budget(budget), _now(_clock.Clock()), _pool(*this, _now, limits()), _books{book(), book()}
    {
        for (int s = 0; s < kStrands; ++s)
            _strands[s] = std::make_shared<ModelStrand>();
    }

    // Every move that may happen now; settled when only a push or time
    // passing may.
    std::vector<Choice> Moves(bool& settled) const
    {
        std::vector<Choice> moves;
        if (!_started)
            moves.push_back({Move::Start, 0});
        for (int t = 0; t < _born; ++t) {
            const Thread& th = _threads[t];
            if (stepEnabled(th))
                moves.push_back({Move::Step, t});
            if (th.at == At::Wait && _spareWakes > 0)
                moves.push_back({Move::SpareWake, t});
            if (th.at == At::Wait && _timerEdge)
                moves.push_back({Move::SpareTimer, t});
        }
        if (_timer)
            moves.push_back({Move::TimerOff, 0});
        if (_writerStrand >= 0)
            moves.push_back({Move::Schedule, _writerStrand});
        settled = moves.empty();
        if (_pushes < _budget.pushes) {
            if (_writerStrand < 0)
                for (int s = 0; s < kStrands; ++s)
                    moves.push_back({Move::Push, s});
            if (polling())
                for (int s = 0; s < kStrands; ++s)
                    moves.push_back({Move::Read, s});
        }
        if (_stuckPasses < _budget.stuckPasses)
            moves.push_back({Move::StuckPasses, 0});
        if (_idleEnds < _budget.idleEnds)
            for (int t = 0; t < _born; ++t)
                if (_threads[t].at == At::Wait && _threads[t].task.waitMs >= 0)
                    moves.push_back({Move::SpareIdle, t});
        return moves;
    }

    // Carries out a move; a fault found is returned in words (checked
    // when asked: a replay's moves were checked when first made).
    std::string Do(const Choice& c, bool checked = true)
    {
        std::string fault;
        switch (c.move) {
        case Move::Start:
            _started = true;
            _pool.Start();
            break;
        case Move::Step:
            fault = step(c.n);
            break;
        case Move::Push:
            if (_books[c.n].Add(event(c.n)))
                _writerStrand = c.n;
            break;
        case Move::Schedule:
            _writerStrand = -1;
            _pool.Schedule(_strands[c.n], false);
            break;
        case Move::Read:
            for (Thread& th : _threads)
                if (th.at == At::Poll || th.at == At::PollRead)
                    th.at = At::PollRead;
            if (_books[c.n].Add(event(c.n)))
                _pool.Schedule(_strands[c.n], true);
            break;
        case Move::SpareWake:
        case Move::SpareTimer:
        case Move::SpareIdle: {
            SpareWait::Woken woken;
            if (c.move == Move::SpareWake) {
                --_spareWakes;
                woken.wake = true;
            } else if (c.move == Move::SpareTimer) {
                // A timer set again or unset since it went off has nothing
                // to read.
                woken.stuckTimer = _timerEdgeReal;
                _timerEdge = _timerEdgeReal = false;
            } else {
                ++_idleEnds;
                woken.timedOut = true;
                _clock.Advance(_threads[c.n].task.waitMs);
            }
            _threads[c.n].at = At::Next;
            _pool.Woken(_threads[c.n].worker, woken);
            break;
        }
        case Move::TimerOff:
            if (_timerAt > now())
                _clock.Advance(ms(_timerAt - now()));
            _timer = false;
            _timerEdge = _timerEdgeReal = true;
            break;
        case Move::StuckPasses:
            ++_stuckPasses;
            _clock.Advance(kStuckMs);
            break;
        }
        return fault.empty() && checked ? check() : fault;
    }

    // Where nothing but a push or time passing may happen: no event waits
    // that a thread could take (those of a frozen listener's queue wait for
    // it), and a thread reads the sockets.
    std::string CheckSettled() const
    {
        if (!_started)
            return "";
        for (int s = 0; s < kStrands; ++s) {
            if (s == _budget.frozen)
                continue;
            if (_books[s].Waiting() > 0 || _strands[s]->place != Strand::Place::Idle)
                return "strand " + std::to_string(s) + "'s events wait, and no thread will take them";
        }
        int polling = 0;
        for (int t = 0; t < _born; ++t)
            polling += _threads[t].at == At::Poll ? 1 : 0;
        if (polling != 1)
            return std::to_string(polling) + " threads read the sockets";
        return "";
    }

    // What decides what may happen from here, times from now: the same
    // print, the same futures. The poller's rounds are left out: fewer
    // happen here than the pool counts before it keeps the timer set
    // between them (EventPool::kCloseRounds).
    std::string Print() const
    {
        std::string o;
        const auto put = [&o](long long v) { o.push_back(char(v)); };
        const EventPool::Census c = _pool.Count();
        for (long long v : {(long long)_started, (long long)_born, (long long)c.threads, (long long)c.spares,
                            (long long)c.delivering, (long long)c.ready, (long long)c.slowReady,
                            (long long)c.pollerWaits, (long long)c.wakePending, (long long)c.slowWakeOnItsWay,
                            (long long)c.timerSet, c.timerSet ? until(c.timerAt) : -1, (long long)_pollerWake,
                            (long long)_spareWakes, (long long)_timer, _timer ? until(_timerAt) : -1,
                            (long long)_timerEdge, (long long)_timerEdgeReal, (long long)_pushes,
                            (long long)_stuckPasses, (long long)_idleEnds, (long long)_writerStrand})
            put(v);
        std::vector<std::uint64_t> listed;
        for (int s = 0; s < kStrands; ++s)
            if (_strands[s]->place == Strand::Place::Listed)
                listed.push_back(_strands[s]->listedAs);
        for (int s = 0; s < kStrands; ++s) {
            const Strand& st = *_strands[s];
            int rank = 0;
            for (std::uint64_t l : listed)
                rank += l < st.listedAs ? 1 : 0;
            for (long long v : {(long long)st.place, (long long)st.again, (long long)st.slow, (long long)rank,
                                (long long)_books[s].Scheduled(), (long long)_books[s].Waiting(),
                                (long long)_books[s].Pushed(), (long long)_heard[s]})
                put(v);
        }
        for (int t = 0; t < _born; ++t) {
            const Thread& th = _threads[t];
            for (long long v : {(long long)th.at, (long long)th.worker.role, (long long)th.worker.delivering,
                                (long long)strandOf(th.worker.strand), (long long)th.turn.size(), (long long)th.more,
                                (long long)th.task.waitMs,
                                th.worker.delivering ? std::min<long long>(ms(now() - th.worker.turnStart), kStuckMs)
                                                     : -1})
                put(v);
        }
        return o;
    }

    // PoolPorts
    bool StartThread() override
    {
        if (_born >= kThreads)
            return false;
        ++_born;
        return true;
    }
    void WakePoller() override { _pollerWake = true; }
    void WakeSpare() override
    {
        // One waiting spare per wake-up; those sent while none waits end
        // the next one's wait, once.
        int waiting = 0;
        for (int t = 0; t < _born; ++t)
            waiting += _threads[t].at == At::Wait ? 1 : 0;
        _spareWakes = std::min(_spareWakes + 1, std::max(waiting, 1));
    }
    void SetTimer(Clock::duration in) override
    {
        _timer = true;
        _timerAt = now() + std::max(in, Clock::duration::zero());
        _timerEdgeReal = false;
    }
    void UnsetTimer() override
    {
        _timer = false;
        _timerEdgeReal = false;
    }
    void Broken(const std::string& rule) override { throw BrokenRule{rule}; }

private:
    enum class At : std::uint8_t { Next, Poll, PollRead, Take, Listener, Finish, Report, Wait, Ended };
    struct Thread {
        PoolWorker worker;
        At at = At::Next;
        PoolTask task;
        int strand = -1;
        std::vector<OwnedChange> turn;
        bool more = false;
    };

    static EventPool::Limits limits()
    {
        EventPool::Limits limits;
        limits.stuckMs = kStuckMs;
        limits.keptThreads = 2;
        limits.maxThreads = kThreads;
        return limits;
    }
    static QueueBook book() { return QueueBook(64, 1u << 20); }
    static long long ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }
    Clock::time_point now() const { return _now.Now(); }
    // How long until a time, 0 once it has come.
    long long until(Clock::time_point at) const { return std::max(0LL, ms(at - now())); }

    int strandOf(const std::shared_ptr<Strand>& s) const
    {
        for (int i = 0; i < kStrands; ++i)
            if (_strands[i] == s)
                return i;
        return s ? 9 : -1;
    }
    OwnedChange event(int s)
    {
        ++_pushes;
        OwnedChange change;
        change.number = ++_pushed[s];
        return change;
    }
    bool polling() const
    {
        for (int t = 0; t < _born; ++t)
            if (_threads[t].at == At::Poll || _threads[t].at == At::PollRead)
                return true;
        return false;
    }
    bool stepEnabled(const Thread& th) const
    {
        switch (th.at) {
        case At::Poll:
            return _pollerWake;
        case At::Listener:
            return th.strand != _budget.frozen;
        case At::Wait:
        case At::Ended:
            return false;
        default:
            return true;
        }
    }

    std::string step(int t)
    {
        Thread& th = _threads[t];
        switch (th.at) {
        case At::Next:
            th.task = _pool.Next(th.worker);
            switch (th.task.kind) {
            case PoolTask::Kind::Poll:
                th.at = At::Poll;
                break;
            case PoolTask::Kind::Deliver: {
                th.strand = strandOf(th.task.strand);
                if (th.strand < 0 || th.strand >= kStrands)
                    return "thread " + std::to_string(t) + " was given a strand that is none of the world's";
                for (int o = 0; o < _born; ++o)
                    if (o != t && _threads[o].strand == th.strand)
                        return "threads " + std::to_string(o) + " and " + std::to_string(t) + " deliver strand " +
                               std::to_string(th.strand) + " at once";
                th.at = At::Take;
                break;
            }
            case PoolTask::Kind::Wait:
                th.at = At::Wait;
                break;
            case PoolTask::Kind::End:
                th.at = At::Ended;
                break;
            }
            break;
        case At::Poll:
        case At::PollRead:
            // The poll returns: it read what came, or was woken.
            _pollerWake = false;
            th.at = At::Next;
            break;
        case At::Take:
            _books[th.strand].TakeTurn(th.turn, kTurn);
            th.at = At::Listener;
            break;
        case At::Listener:
            for (const OwnedChange& change : th.turn) {
                if (change.number != _heard[th.strand] + 1)
                    return "strand " + std::to_string(th.strand) + "'s listener heard event " +
                           std::to_string(change.number) + " after " + std::to_string(_heard[th.strand]);
                _heard[th.strand] = change.number;
            }
            th.at = At::Finish;
            break;
        case At::Finish:
            th.more = _books[th.strand].TurnDone(th.turn.size());
            th.turn.clear();
            th.at = At::Report;
            break;
        case At::Report:
            _pool.Delivered(th.worker, th.more);
            th.strand = -1;
            th.more = false;
            th.at = At::Next;
            break;
        case At::Wait:
        case At::Ended:
            break;
        }
        return "";
    }

    // The pool's accounting against its lists and the threads.
    std::string check() const
    {
        const EventPool::Census c = _pool.Count();
        int listed = 0, slowListed = 0;
        for (int s = 0; s < kStrands; ++s) {
            const Strand& st = *_strands[s];
            const auto name = [s] { return "strand " + std::to_string(s); };
            int holders = 0;
            const Thread* holder = nullptr;
            for (int t = 0; t < _born; ++t)
                if (_threads[t].strand == s) {
                    ++holders;
                    holder = &_threads[t];
                }
            if ((st.place == Strand::Place::Held) != (holders == 1))
                return name() + " is " + (holders ? "in a thread's turn" : "in no turn") + " but the pool has it " +
                       (st.place == Strand::Place::Held ? "held" : "not held");
            if (st.again && st.place != Strand::Place::Held)
                return name() + " is to be listed again but is not held";
            if (st.place == Strand::Place::Listed) {
                ++listed;
                slowListed += st.slow ? 1 : 0;
                if (_books[s].Waiting() == 0)
                    return name() + " is listed with nothing waiting";
            }
            if (_books[s].Waiting() > 0 && !_books[s].Scheduled())
                return name() + "'s events wait without its mark";
            // Marked: on the pool's list, in a turn that goes on or will
            // list it again, or on its way from the writer.
            if (_books[s].Scheduled() && st.place != Strand::Place::Listed && _writerStrand != s &&
                !(st.place == Strand::Place::Held && (st.again || holder->at != At::Report || holder->more)))
                return name() + " is marked scheduled, but no list, turn nor writer has it";
        }
        if (c.ready != listed || c.slowReady != slowListed)
            return "the pool counts " + std::to_string(c.ready) + " ready, " + std::to_string(c.slowReady) +
                   " slow; its strands say " + std::to_string(listed) + ", " + std::to_string(slowListed);
        int alive = 0, spares = 0, delivering = 0, pollers = 0;
        for (int t = 0; t < _born; ++t) {
            const PoolWorker& w = _threads[t].worker;
            if (w.role == PoolWorker::Role::Ended)
                continue;
            ++alive;
            spares += w.role == PoolWorker::Role::Spare ? 1 : 0;
            pollers += w.role == PoolWorker::Role::Poller ? 1 : 0;
            delivering += w.delivering ? 1 : 0;
            if (w.strand && _threads[t].strand < 0)
                return "thread " + std::to_string(t) + " holds a strand outside a turn";
        }
        if (c.threads != alive || c.spares != spares || c.delivering != delivering || pollers > 1)
            return "the pool counts " + std::to_string(c.threads) + " threads, " + std::to_string(c.spares) +
                   " spares, " + std::to_string(c.delivering) + " delivering; the threads are " +
                   std::to_string(alive) + ", " + std::to_string(spares) + ", " + std::to_string(delivering) +
                   ", with " + std::to_string(pollers) + " pollers";
        return "";
    }

    const Budget _budget;
    storetest::ManualClock _clock;
    const Clock _now;
    mutable EventPool _pool;
    QueueBook _books[kStrands];
    std::shared_ptr<ModelStrand> _strands[kStrands];
    Thread _threads[kThreads];
    int _born = 0;
    bool _started = false;
    // The writer's strand, between its push and handing the strand over.
    int _writerStrand = -1;
    int _pushes = 0;
    std::uint64_t _pushed[kStrands] = {0, 0};
    std::uint64_t _heard[kStrands] = {0, 0};
    int _stuckPasses = 0;
    int _idleEnds = 0;
    // The kernel's side: the poller's wake-up, spares' wake-ups not yet
    // heard, the stuck timer and its expiry not yet read.
    bool _pollerWake = false;
    int _spareWakes = 0;
    bool _timer = false;
    Clock::time_point _timerAt;
    bool _timerEdge = false;
    bool _timerEdgeReal = false;
};

struct Search {
    long states = 0;
    long paths = 0;
    std::string fault;
    std::vector<Choice> path;
};

// Replays path on a new world; the fault of its last move, if any.
std::string Replay(World& world, const std::vector<Choice>& path)
{
    std::string fault;
    for (const Choice& c : path) {
        try {
            fault = world.Do(c, false);
        } catch (const BrokenRule& b) {
            fault = "the pool broke its rule: " + b.rule;
        }
        if (!fault.empty())
            break;
    }
    return fault;
}

// Every order of the world's moves, depth first; stops at the first fault.
Search Explore(const Budget& budget)
{
    Search search;
    std::unordered_set<std::size_t> seen;
    // Per depth, the moves left to try there.
    std::vector<std::vector<Choice>> left;
    std::vector<Choice> path;
    for (;;) {
        World world(budget);
        std::string fault = Replay(world, path);
        while (fault.empty()) {
            if (!seen.insert(std::hash<std::string>()(world.Print())).second)
                break;
            ++search.states;
            bool settled = false;
            std::vector<Choice> moves = world.Moves(settled);
            if (settled)
                fault = world.CheckSettled();
            if (!fault.empty() || moves.empty())
                break;
            const Choice next = moves.front();
            moves.erase(moves.begin());
            left.push_back(moves);
            path.push_back(next);
            try {
                fault = world.Do(next);
            } catch (const BrokenRule& b) {
                fault = "the pool broke its rule: " + b.rule;
            }
        }
        if (!fault.empty()) {
            search.fault = fault;
            search.path = path;
            return search;
        }
        ++search.paths;
        // Back to the deepest depth with a move left.
        while (!left.empty() && left.back().empty()) {
            left.pop_back();
            path.pop_back();
        }
        if (left.empty())
            return search;
        path.back() = left.back().front();
        left.back().erase(left.back().begin());
    }
}

std::string Told(const Search& s)
{
    std::string told = s.fault + "\nafter:";
    for (const Choice& c : s.path)
        told += "\n  " + Describe(c);
    return told;
}

TEST(PoolWorldTest, EveryOrderKeepsTheAccountingAndDeliversEveryEvent)
{
    const struct {
        const char* name;
        int frozen;
    } worlds[] = {
        {"every listener returns", -1},
        {"strand 0's listener never returns", 0},
    };
    for (const auto& w : worlds) {
        SCOPED_TRACE(w.name);
        Budget budget;
        budget.frozen = w.frozen;
        if (const char* e = std::getenv("POOLWORLD"))
            std::sscanf(e, "%d,%d,%d", &budget.pushes, &budget.stuckPasses, &budget.idleEnds);
        testing::internal::CaptureStderr();
        const Search s = Explore(budget);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.fault, "") << Told(s);
        std::printf("%s: %ld states, %ld paths\n", w.name, s.states, s.paths);
    }
}

} // namespace
