// The event threads' bookkeeping driven step by step, without threads: each
// scenario is a table of what happens (a thread asks what to do next, a
// turn ends, a spare's wait ends, a strand becomes ready, time passes) and
// what the pool then holds and asks of the world (threads started, the
// poller or a spare woken, the stuck timer set or unset). A thread's
// number is the order in which the pool had it started.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "events/eventpool.h"
#include "manualclock.h"

namespace {

using paramlink::Clock;
using paramlink::EventPool;
using paramlink::PoolTask;
using paramlink::PoolWorker;
using paramlink::SpareWait;
using Kind = PoolTask::Kind;

// The dispatcher's times; the thread cap as the scenario needs it.
EventPool::Limits Limits(int maxThreads)
{
    EventPool::Limits limits;
    limits.stuckMs = 25;
    limits.idleMs = 2000;
    limits.keptThreads = 2;
    limits.maxThreads = maxThreads;
    return limits;
}

struct TestStrand : paramlink::Strand {
    bool RunTurn() override { return false; }
};

// What is expected after a step; -1 (or Unchecked) leaves a figure alone.
struct Want {
    static constexpr int Unchecked = -2;
    // Next: the task, the strand of a turn, a wait's bound.
    int task = -1;
    int strand = -1;
    int waitMs = Unchecked;
    // The census.
    int threads = -1, spares = -1, delivering = -1, ready = -1, pollerWaits = -1, timerSet = -1;
    int spareWakes = -1;
    int pollsTaken = -1, slowWakeUps = -1;
    // What was asked of the world so far: threads started, wake-ups, timer
    // settings (with the last one's time) and unsettings.
    int starts = -1, pollerWakes = -1, spareWakeUps = -1, settings = -1, lastSetMs = -1, unsets = -1;

    Want& Poll() { return task = int(Kind::Poll), *this; }
    Want& Deliver(int s) { return task = int(Kind::Deliver), strand = s, *this; }
    Want& Wait(int ms) { return task = int(Kind::Wait), waitMs = ms, *this; }
    Want& End() { return task = int(Kind::End), *this; }
    Want& Threads(int n, int spare) { return threads = n, spares = spare, *this; }
    Want& Delivering(int n) { return delivering = n, *this; }
    Want& Ready(int n) { return ready = n, *this; }
    Want& PollerWaits(bool b) { return pollerWaits = b, *this; }
    Want& TimerSet(bool b) { return timerSet = b, *this; }
    Want& SpareWakes(int n) { return spareWakes = n, *this; }
    Want& PollsTaken(int n) { return pollsTaken = n, *this; }
    Want& SlowWakeUps(int n) { return slowWakeUps = n, *this; }
    Want& Starts(int n) { return starts = n, *this; }
    Want& PollerWakes(int n) { return pollerWakes = n, *this; }
    Want& SpareWakeUps(int n) { return spareWakeUps = n, *this; }
    Want& Settings(int n) { return settings = n, *this; }
    Want& Set(int n, int ms) { return settings = n, lastSetMs = ms, *this; }
    Want& Unsets(int n) { return unsets = n, *this; }
};

enum class Act { Start, Next, Delivered, Woken, Read, Ready, Advance };
enum WokenBy { Wake, Timer, TimedOut };

struct Step {
    Act act;
    // The thread (Next, Delivered, Woken), the strand (Read, Ready) or the
    // milliseconds (Advance).
    int n = 0;
    // Delivered: more waits; Woken: by what.
    int arg = 0;
    Want want;
};

Step StartPool(Want w = Want()) { return {Act::Start, 0, 0, w}; }
Step Next(int thread, Want w) { return {Act::Next, thread, 0, w}; }
Step Delivered(int thread, bool more, Want w = Want()) { return {Act::Delivered, thread, more, w}; }
Step Woken(int thread, WokenBy by, Want w = Want()) { return {Act::Woken, thread, by, w}; }
// The poller read the strand's events.
Step Read(int strand, Want w = Want()) { return {Act::Read, strand, 0, w}; }
// Another thread (a writer, a reader of replies) made the strand ready.
Step Ready(int strand, Want w = Want()) { return {Act::Ready, strand, 0, w}; }
Step Advance(int ms, Want w = Want()) { return {Act::Advance, ms, 0, w}; }

class Rig : public paramlink::PoolPorts {
public:
    explicit Rig(int maxThreads = 64) : pool(*this, clock.Clock(), Limits(maxThreads)) {}

    void Run(const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            run(steps[i]);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }

    bool StartThread() override
    {
        _workers.emplace_back(new PoolWorker);
        return true;
    }
    void WakePoller() override { ++_pollerWakes; }
    void WakeSpare() override { ++_spareWakeUps; }
    void SetTimer(Clock::duration in) override
    {
        ++_settings;
        _lastSetMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(in).count());
    }
    void UnsetTimer() override { ++_unsets; }

    storetest::ManualClock clock;
    EventPool pool;

private:
    std::shared_ptr<TestStrand> strand(int n)
    {
        while (int(_strands.size()) <= n)
            _strands.push_back(std::make_shared<TestStrand>());
        return _strands[size_t(n)];
    }
    int strandNumber(const std::shared_ptr<paramlink::Strand>& s) const
    {
        for (size_t i = 0; i < _strands.size(); ++i)
            if (_strands[i] == s)
                return int(i);
        return -1;
    }
    PoolWorker& worker(int n)
    {
        EXPECT_LT(size_t(n), _workers.size()) << "thread " << n << " was never started";
        return *_workers.at(size_t(n));
    }

    void run(const Step& step)
    {
        PoolTask task;
        switch (step.act) {
        case Act::Start:
            pool.Start();
            break;
        case Act::Next:
            task = pool.Next(worker(step.n));
            break;
        case Act::Delivered:
            pool.Delivered(worker(step.n), step.arg != 0);
            break;
        case Act::Woken: {
            SpareWait::Woken woken;
            woken.wake = step.arg == Wake;
            woken.stuckTimer = step.arg == Timer;
            woken.timedOut = step.arg == TimedOut;
            pool.Woken(worker(step.n), woken);
            break;
        }
        case Act::Read:
        case Act::Ready:
            pool.Schedule(strand(step.n), step.act == Act::Read);
            break;
        case Act::Advance:
            clock.Advance(step.n);
            break;
        }
        check(step, task);
    }

    void check(const Step& step, const PoolTask& task)
    {
        const Want& w = step.want;
        if (step.act == Act::Next) {
            ASSERT_EQ(int(task.kind), w.task) << "the task";
            if (w.task == int(Kind::Deliver)) {
                EXPECT_EQ(strandNumber(task.strand), w.strand) << "the strand";
            }
            if (w.waitMs != Want::Unchecked) {
                EXPECT_EQ(task.waitMs, w.waitMs) << "the wait's bound";
            }
        }
        const EventPool::Census c = pool.Count();
        const auto expect = [](int want, long got, const char* what) {
            if (want >= 0) {
                EXPECT_EQ(got, want) << what;
            }
        };
        expect(w.threads, c.threads, "threads");
        expect(w.spares, c.spares, "spares");
        expect(w.delivering, c.delivering, "delivering");
        expect(w.ready, c.ready, "ready");
        expect(w.pollerWaits, c.pollerWaits, "poller waits");
        expect(w.timerSet, c.timerSet, "timer set");
        expect(w.spareWakes, c.spareWakes, "spares woken");
        expect(w.pollsTaken, c.pollsTaken, "polls taken");
        expect(w.slowWakeUps, c.slowWakeUps, "wake-ups for slow strands");
        expect(w.starts, long(_workers.size()), "threads started");
        expect(w.pollerWakes, _pollerWakes, "poller woken");
        expect(w.spareWakeUps, _spareWakeUps, "spare wake-ups sent");
        expect(w.settings, _settings, "timer settings");
        expect(w.lastSetMs, _lastSetMs, "the last setting's ms");
        expect(w.unsets, _unsets, "timer unsettings");
        EXPECT_EQ(c.timerSettings, _settings);
        EXPECT_EQ(c.timerUnsettings, _unsets);
    }

    std::vector<std::unique_ptr<PoolWorker>> _workers;
    std::vector<std::shared_ptr<TestStrand>> _strands;
    long _pollerWakes = 0;
    long _spareWakeUps = 0;
    long _settings = 0;
    long _unsets = 0;
    int _lastSetMs = -1;
};

// A first event: the thread started for the sockets takes the poll; it
// starts a spare before it delivers what it read, and the spare sleeps
// behind it for good (the kept threads). The round over, nothing is left
// that needs the timer, and no earlier round says another comes soon: it
// is unset.
const std::vector<Step> kFirstEvent = {
    StartPool(Want().Starts(1).Threads(1, 1)),
    Next(0, Want().Poll().Threads(1, 0).PollerWaits(true)),
    Read(0, Want().Ready(1).PollerWakes(0)),
    Next(0, Want().Deliver(0).Starts(2).Threads(2, 1).Delivering(1).PollerWaits(false).Set(1, 25)),
    Next(1, Want().Wait(-1).Threads(2, 1)),
    Advance(1),
    Delivered(0, false),
    Next(0, Want().Poll().Delivering(0).PollerWaits(true).TimerSet(false).Unsets(1)),
};

TEST(EventPoolTest, AFirstEventStartsAPollerAndASpareBehindIt)
{
    Rig rig;
    rig.Run(kFirstEvent);
}

// n events of strand 0, each read by thread 0, the poller, gapMs after
// the last was delivered, its delivery taking turnMs.
std::vector<Step> Events(int n, int gapMs, int turnMs)
{
    std::vector<Step> steps;
    for (int i = 0; i < n; ++i) {
        const std::vector<Step> one = {Advance(gapMs), Read(0), Next(0, Want().Deliver(0)), Advance(turnMs),
                                       Delivered(0, false), Next(0, Want().Poll())};
        steps.insert(steps.end(), one.begin(), one.end());
    }
    return steps;
}

// A stream of events sets the timer once per stuck time and wakes one
// spare, once, after it: from the 16th round in a row that comes within
// the stuck time of the last (EventPool::kCloseRounds), the timer is left
// set between rounds.
// Events far apart, or fewer together, set and unset it each. No spare is
// woken for an event.
TEST(EventPoolTest, AStreamOfEventsSetsTheTimerOncePerStuckTimeAndWakesNoSparePerEvent)
{
    ASSERT_EQ(EventPool::kCloseRounds, 16);
    Rig rig;
    rig.Run(kFirstEvent);
    // 1 ms apart: the first 15 set and unset it; the 16th (at 32 ms) sets
    // it and leaves it; 4 more find it set.
    rig.Run(Events(15, 1, 1));
    rig.Run({Advance(0, Want().Settings(16).Unsets(16).TimerSet(false))});
    rig.Run(Events(5, 1, 1));
    rig.Run({Advance(0, Want().Settings(17).Unsets(16).TimerSet(true).SpareWakes(0))});
    // It goes off at 57 ms; the spare it wakes finds nothing that needs it.
    rig.Run({Advance(20), Woken(1, Timer, Want().SpareWakes(1).TimerSet(false)),
             Next(1, Want().Wait(-1).Settings(17).TimerSet(false))});
    // Far apart: each sets and unsets it; so do 20 ms apart, fewer than 16.
    rig.Run(Events(3, 100, 1));
    rig.Run(Events(10, 20, 1));
    rig.Run({Advance(0, Want().Settings(30).Unsets(29).TimerSet(false).SpareWakes(1).SpareWakeUps(0).PollerWakes(0))});
    // Rounds the stuck time apart are not close: after 15 of them, one 1 ms
    // on is the first of a row, and unsets it too.
    rig.Run(Events(15, 25, 1));
    rig.Run(Events(1, 1, 1));
    rig.Run({Advance(0, Want().Settings(46).Unsets(45).TimerSet(false).SpareWakes(1))});
}

// A turn begun after the timer was set and still running when it goes off:
// the spare it wakes sets it again, for when that turn turns stuck.
TEST(EventPoolTest, ATimerThatGoesOffDuringAFreshTurnIsSetForIt)
{
    Rig rig;
    rig.Run(kFirstEvent);
    // 16 rounds 1 ms apart: set at 32 ms for 57, and left set.
    rig.Run(Events(16, 1, 1));
    rig.Run({
        Advance(0, Want().Settings(17).TimerSet(true)),
        // A turn begins at 52; at 57 the timer goes off.
        Advance(19), Read(1), Next(0, Want().Deliver(1).Settings(17)), Advance(5),
        Woken(1, Timer, Want().TimerSet(false).SpareWakes(1)),
        Next(1, Want().Wait(-1).Set(18, 20).TimerSet(true).PollerWaits(false)),
    });
}

// A poller stuck in a listener: the timer wakes the spare, which takes the
// poll and, its spare being gone, starts one before it delivers what the
// poller had read with the stuck strand. Back, the stuck thread delivers
// what waits, then sleeps as a spare; beyond the kept threads a spare
// that finds nothing to do ends, while another stays and no strand waits.
TEST(EventPoolTest, AStuckPollersPollIsTakenOverAndItComesBackAsASpare)
{
    Rig rig;
    rig.Run({
        StartPool(),
        Next(0, Want().Poll()),
        Read(0),
        Read(1),
        Next(0, Want().Deliver(0).Threads(2, 1).Ready(1).Set(1, 25)),
        Next(1, Want().Wait(-1)),
        Advance(25),
        Woken(1, Timer, Want().SpareWakes(1).TimerSet(false)),
        Next(1, Want().Deliver(1).Starts(3).Threads(3, 1).Delivering(2).Ready(0).Set(2, 25)),
        Next(2, Want().Wait(2000).Threads(3, 1)),
        Advance(1),
        Delivered(1, false),
        Next(1, Want().Poll().Delivering(1).PollerWaits(true)),
        // Its listener returns; its strand has more.
        Advance(10),
        Delivered(0, true, Want().Ready(1)),
        Next(0, Want().Deliver(0).Delivering(1).Ready(0).Threads(3, 1)),
        Delivered(0, false),
        Next(0, Want().Wait(2000).Threads(3, 2).Delivering(0)),
        // No spare ends while a strand waits for the poller.
        Ready(2, Want().PollerWakes(1)),
        Woken(2, TimedOut, Want().Threads(3, 2)),
        Next(2, Want().Wait(2000)),
        Next(1, Want().Deliver(2).Threads(3, 2)),
        Delivered(1, false),
        Next(1, Want().Poll()),
        Woken(2, TimedOut, Want().Threads(2, 1)),
        Next(2, Want().End()),
        Woken(0, TimedOut, Want().Threads(2, 1)),
        Next(0, Want().Wait(-1)),
    });
}

// Thread 0 polls and is stuck in strand 0 from 0 ms; thread 1 takes the
// poll at 25 and is stuck in strand 1 from 30; thread 2 takes the poll at
// 55, and delivers strand 5 behind a new spare, thread 3. At 58 strands 2
// and 3 become ready (one wake-up for both); thread 0 comes back first and
// takes strand 2, which sets the timer for strand 3, left waiting behind
// its turn.
const std::vector<Step> kTwoStuckThenBack = {
    StartPool(), Next(0, Want().Poll()), Read(0), Next(0, Want().Deliver(0)), Next(1, Want().Wait(-1)),
    Advance(25), Woken(1, Timer), Next(1, Want().Poll().Threads(2, 0)),
    Advance(5), Read(1), Next(1, Want().Deliver(1).Starts(3).Set(2, 25)), Next(2, Want().Wait(2000)),
    Advance(25), Woken(2, Timer), Next(2, Want().Poll().Threads(3, 0).Delivering(2)),
    Advance(1), Read(5), Next(2, Want().Deliver(5).Starts(4).Threads(4, 1)), Next(3, Want().Wait(2000)),
    Advance(1), Delivered(2, false), Next(2, Want().Poll().TimerSet(false).Unsets(1)),
    Advance(1), Ready(2, Want().PollerWakes(1)), Ready(3, Want().PollerWakes(1)), Delivered(0, false),
    Next(0, Want().Deliver(2).Set(4, 25)),
};

// Strands made ready by another thread while threads other than the poller
// deliver are left to them, a spare behind them; the timer is set for when
// the newest of their turns turns stuck (until then one of them takes the
// strands), and when it goes off with every turn stuck, the spare wakes
// the poller, once for all that wait, which delivers them. Without a spare
// to hear the timer they would not be left: the poller is woken for them.
TEST(EventPoolTest, StrandsLeftToOtherDeliverersWaitForTheNewestTurn)
{
    Rig rig;
    rig.Run(kTwoStuckThenBack);
    rig.Run({
        Advance(1), Delivered(1, false),
        Next(1, Want().Deliver(3).Delivering(2).Ready(0).Settings(4)), Next(2, Want().Poll()),
        // Thread 0 begins another turn at 70; the timer goes off at 83 and
        // the spare it wakes finds no strand waiting.
        Advance(11), Delivered(0, true), Next(0, Want().Deliver(2).Settings(4)), Advance(13),
        Woken(3, Timer, Want().TimerSet(false).SpareWakes(3)), Next(3, Want().Wait(2000).Settings(4)),
        // Strand 4 at 83: left to the two delivering threads until thread
        // 0's turn, the newer, turns stuck at 95.
        Ready(4, Want().PollerWakes(1).Set(5, 12).Ready(1)),
        Advance(12), Woken(3, Timer, Want().SpareWakes(4)), Next(3, Want().Wait(2000).PollerWakes(2).Settings(5)),
        // Strand 6, made ready before the poller looked, needs no wake-up
        // of its own.
        Ready(6, Want().PollerWakes(2).Ready(2)),
        Next(2, Want().Deliver(4).Delivering(3).Ready(1)), Delivered(2, false), Next(2, Want().Deliver(6).Ready(0)),
    });
}

// The timer aims at the sooner of the two needs: the poller's turn, which
// holds up the sockets, and the newest delivering turn, which holds up the
// strands that wait. Set at 83 for thread 0's turn, it goes off with the
// poller in a turn since 60 and thread 1 in a newer one since 62, strands
// waiting: it is set again for 85, when the poller's turn turns stuck, not
// for 87.
TEST(EventPoolTest, TheTimerAimsAtTheSoonerOfThePollersAndTheNewestTurn)
{
    Rig rig;
    rig.Run(kTwoStuckThenBack);
    rig.Run({
        // At 60 the poller begins a turn of strand 3 with strand 7 read;
        // strands 8 and 9 come; at 62 thread 1 comes back and takes 7.
        Advance(2), Read(7), Next(2, Want().Deliver(3).Ready(1).PollerWaits(false).Settings(4)),
        Advance(1), Ready(8), Ready(9, Want().Ready(3).Settings(4)),
        Advance(1), Delivered(1, false), Next(1, Want().Deliver(7).Delivering(3).Ready(2).Settings(4)),
        // At 83 thread 0's turn turns stuck; the spare sets the timer for
        // the poller's, 2 ms on.
        Advance(21), Woken(3, Timer, Want().TimerSet(false)),
        Next(3, Want().Wait(2000).Set(5, 2).TimerSet(true)),
    });
}

// A need that comes sooner than the timer is set for sets it again, sooner:
// the poller's rounds left it set for 53 ms; a strand made ready at 31
// waits for a thread whose turn began at 26, and turns stuck at 51.
TEST(EventPoolTest, ANeedSoonerThanTheTimerSetsItSooner)
{
    Rig rig;
    rig.Run({
        StartPool(), Next(0, Want().Poll()), Read(0), Next(0, Want().Deliver(0)), Next(1, Want().Wait(-1)),
        Advance(25), Woken(1, Timer), Next(1, Want().Poll().Threads(2, 0)),
        // Thread 0 comes back at 26 and begins a turn of strand 1.
        Advance(1), Ready(1, Want().PollerWakes(1)), Delivered(0, false), Next(0, Want().Deliver(1).Settings(1)),
        Next(1, Want().Poll()),
        // At 28 the poller delivers strand 2, starting thread 2 behind it.
        Advance(2), Read(2), Next(1, Want().Deliver(2).Starts(3)), Next(2, Want().Wait(2000)),
        Delivered(1, false), Next(1, Want().Poll()),
    });
    // 16 more rounds of strand 2 at once: the timer is left set, for 53.
    std::vector<Step> rounds;
    for (int i = 0; i < 16; ++i) {
        const std::vector<Step> one = {Read(2), Next(1, Want().Deliver(2)), Delivered(1, false),
                                       Next(1, Want().Poll())};
        rounds.insert(rounds.end(), one.begin(), one.end());
    }
    rig.Run(rounds);
    rig.Run({
        Advance(0, Want().TimerSet(true).Settings(18).Unsets(16)),
        Advance(3), Ready(4, Want().Set(19, 20).PollerWakes(1)),
        Advance(20), Woken(2, Timer), Next(2, Want().Wait(2000).PollerWakes(2)),
        Next(1, Want().Deliver(4)),
    });
}

// A strand made ready elsewhere while the only delivering threads have no
// spare behind them (the poller that took over started none yet) is not
// left to them: nobody would hear the timer. The poller is woken, and
// starts a spare before it delivers it.
TEST(EventPoolTest, NoStrandIsLeftToADelivererWithoutASpareToHearTheTimer)
{
    Rig rig;
    rig.Run({
        StartPool(), Next(0, Want().Poll()), Read(0), Next(0, Want().Deliver(0)), Next(1, Want().Wait(-1)),
        Advance(25), Woken(1, Timer), Next(1, Want().Poll().Threads(2, 0)),
        // Thread 0 comes back and delivers strand 1, made ready meanwhile.
        Ready(1, Want().PollerWakes(1)), Delivered(0, false), Next(0, Want().Deliver(1)), Next(1, Want().Poll()),
        Advance(1), Ready(2, Want().PollerWakes(2)),
        Next(1, Want().Deliver(2).Starts(3).Threads(3, 1).Delivering(2)),
    });
}

// A strand the poller was stuck in is slow from then on: the poller leaves
// its later turns to other threads. Read with another strand, it wakes a
// spare; the poller delivers the other one meanwhile, the spare being its
// last, which stays behind it until its round ends; then the spare is
// woken again and delivers the slow one. The pool cannot tell a listener
// that sits from a thread the machine left waiting past the stuck time:
// either makes the strand slow, and each of its turns from then on costs a
// wake-up, which the census counts apart from the timer's.
TEST(EventPoolTest, AStrandThePollerWasStuckInIsLeftToOtherThreads)
{
    Rig rig;
    rig.Run({
        StartPool(), Next(0, Want().Poll()), Read(0), Next(0, Want().Deliver(0)), Next(1, Want().Wait(-1)),
        Advance(25), Woken(1, Timer), Next(1, Want().Poll().Threads(2, 0).PollsTaken(1).SlowWakeUps(0)),
        // Back from its listener, thread 0 is a spare.
        Advance(10), Delivered(0, false), Next(0, Want().Wait(-1).Threads(2, 1).Delivering(0)),
        Read(0, Want().SpareWakeUps(1).SlowWakeUps(1).Ready(1)),
        Read(1, Want().SpareWakeUps(1).SlowWakeUps(1).Ready(2)),
        Next(1, Want().Deliver(1).Ready(1)),
        Woken(0, Wake),
        Next(0, Want().Wait(-1).Threads(2, 1)),
        Delivered(1, false),
        Next(1, Want().Poll().SpareWakeUps(2).SlowWakeUps(2)),
        Woken(0, Wake),
        Next(0, Want().Deliver(0).Threads(2, 0).Delivering(1).Ready(0)),
        Delivered(0, false),
        Next(0, Want().Wait(-1).Threads(2, 1).Delivering(0)),
        // Made ready by another thread, it wakes the spare too.
        Ready(0, Want().SpareWakeUps(3).SlowWakeUps(3).PollerWakes(0)),
        Woken(0, Wake),
        Next(0, Want().Deliver(0)),
        // The spare has looked: another strand, with no spare left to hear
        // the timer, wakes the poller rather than wait behind the slow one.
        Ready(1, Want().PollerWakes(1)),
        Next(1, Want().Deliver(1).Starts(3)),
    });
}

// A strand scheduled again while a thread still holds it in a turn: its
// queue ran empty and cleared its mark, and before the thread reports the
// turn over a writer pushes. The turn then passes the stuck time, and the
// spare that takes the poll makes the held strand slow. It is listed once
// its turn is over, not before: the new poller finds nothing it may
// deliver, and the thread that held it delivers it again.
TEST(EventPoolTest, AStrandScheduledAgainInItsTurnIsListedWhenTheTurnIsOver)
{
    Rig rig;
    rig.Run({
        StartPool(), Next(0, Want().Poll()), Read(0), Next(0, Want().Deliver(0)), Next(1, Want().Wait(-1)),
        Ready(0, Want().Ready(0).PollerWakes(0).SpareWakeUps(0)),
        Advance(25), Woken(1, Timer),
        Next(1, Want().Poll().Threads(2, 0).Ready(0).PollsTaken(1).Starts(2)),
        Delivered(0, false, Want().Ready(1)),
        Next(0, Want().Deliver(0).Ready(0).Delivering(1)),
        Delivered(0, false, Want().Ready(0)),
        Next(0, Want().Wait(-1).Threads(2, 1).Delivering(0)),
    });
}

// A step the accounting's rule forbids ends the process, in every build,
// with a line that names the rule: a thread that reports a turn it does not
// hold, or asks for its next task with its turn not reported.
TEST(EventPoolDeathTest, ABrokenRuleEndsTheProcessWithALineThatNamesIt)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* line;
    } rows[] = {
        {"a turn reported by a thread that holds none",
         {StartPool(), Next(0, Want().Poll()), Delivered(0, false)},
         "the event pool broke its rule: a turn is reported over by the thread that holds its strand"},
        {"a thread asks again in its turn",
         {StartPool(), Next(0, Want().Poll()), Read(0), Next(0, Want().Deliver(0)), Next(0, Want())},
         "the event pool broke its rule: a thread reports its turn over before it asks for the next"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DEATH(
            {
                Rig rig;
                rig.Run(row.steps);
            },
            row.line);
    }
}

// Events of a slow strand, each read by the poller and looked at again by
// it before the spare woken for it has taken it: one wake-up an event, not
// a second when the poller looks again, and the timer is left alone (no
// turn of the poller's holds up the sockets).
TEST(EventPoolTest, EachEventOfASlowStrandWakesASpareOnce)
{
    Rig rig;
    rig.Run({
        StartPool(), Next(0, Want().Poll()), Read(0), Next(0, Want().Deliver(0)), Next(1, Want().Wait(-1)),
        Advance(25), Woken(1, Timer), Next(1, Want().Poll().PollsTaken(1)),
        Advance(10), Delivered(0, false), Next(0, Want().Wait(-1).Threads(2, 1)),
        Advance(0, Want().Settings(1).Unsets(0).TimerSet(false).SpareWakes(1)),
    });
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        rig.Run({
            Advance(1),
            Read(0, Want().SpareWakeUps(i).SlowWakeUps(i)),
            Next(1, Want().Poll().SpareWakeUps(i).SlowWakeUps(i).Ready(1)),
            Woken(0, Wake, Want().SpareWakes(1 + i)),
            Next(0, Want().Deliver(0).Ready(0).Threads(2, 0)),
            Delivered(0, false),
            Next(0, Want().Wait(-1).Threads(2, 1)),
        });
    }
    rig.Run({Advance(0, Want().Settings(1).Unsets(0).TimerSet(false).SpareWakes(6).PollerWakes(0))});
}

// A wake-up on its way to the poller is not sent again for the next ready
// strand; the poller, looking, takes both, and the next strand wakes it
// again. Likewise a spare's.
TEST(EventPoolTest, AWakeUpOnItsWayIsNotSentTwice)
{
    Rig rig;
    rig.Run(kFirstEvent);
    rig.Run({
        Ready(0, Want().PollerWakes(1)),
        Ready(1, Want().PollerWakes(1).Ready(2)),
        Next(0, Want().Deliver(0)),
        Delivered(0, false),
        Next(0, Want().Deliver(1)),
        Delivered(0, false),
        Next(0, Want().Poll()),
        Ready(2, Want().PollerWakes(2)),
    });
    // A spare's, woken for strands that wait behind a stuck poller.
    Rig stuck;
    stuck.Run({
        StartPool(), Next(0, Want().Poll()), Read(0), Next(0, Want().Deliver(0)), Next(1, Want().Wait(-1)),
        Advance(30),
        Ready(1, Want().SpareWakeUps(1)),
        Ready(2, Want().SpareWakeUps(1).Ready(2)),
        Woken(1, Wake),
        Next(1, Want().Deliver(1).Starts(3).Ready(1)),
    });
}

// At the thread cap the poller only reads; the line that says so comes
// once while strands wait for a thread, however long, also when some of
// them were taken meanwhile, and again when strands wait once more after
// every waiting one was taken.
TEST(EventPoolTest, AtTheCapThePollerOnlyReadsAndSaysSoOnce)
{
    const std::string line = "paramlink: every event thread but the one reading sockets (2) sits in a listener; "
                             "1 config wait for one\n";
    Rig rig(3);
    rig.Run({
        // Threads 0 and 1 stuck in strands 0 and 1; thread 2, the last
        // that may start, holds the poll with no spare behind it.
        StartPool(), Next(0, Want().Poll()), Read(0), Next(0, Want().Deliver(0)), Next(1, Want().Wait(-1)),
        Advance(25), Woken(1, Timer), Next(1, Want().Poll().Threads(2, 0)), Read(1),
        Next(1, Want().Deliver(1).Starts(3).Threads(3, 1)), Next(2, Want().Wait(2000)), Advance(25), Woken(2, Timer),
        Next(2, Want().Poll().Threads(3, 0).Delivering(2)),
    });
    testing::internal::CaptureStderr();
    rig.Run({
        Read(2),
        Next(2, Want().Poll().Ready(1).Starts(3)),
        Read(3),
        Next(2, Want().Poll().Ready(2)),
        Advance(2000),
        Read(4),
        Next(2, Want().Poll().Ready(3)),
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    testing::internal::CaptureStderr();
    rig.Run({
        // Thread 0 comes back and takes one; while two still wait, a
        // strand read later is part of the same wait, however long after.
        Advance(2000), Delivered(0, false), Next(0, Want().Deliver(2).Ready(2)), Read(5),
        Next(2, Want().Poll().Ready(3)),
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    rig.Run({
        // It takes the others; then one more waits.
        Delivered(0, false), Next(0, Want().Deliver(3)), Delivered(0, false), Next(0, Want().Deliver(4)),
        Delivered(0, false), Next(0, Want().Deliver(5).Ready(0)), Read(6), Next(2, Want().Poll().Ready(1)),
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
}

} // namespace
