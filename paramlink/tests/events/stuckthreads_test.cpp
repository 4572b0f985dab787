// Listeners that do not return on socket configs. Each holds its own event
// thread and nothing else: other configs' events go on, the sockets are
// read whatever the listeners do (a caching read answers every value the
// store acknowledged), and once the threads run out the log says so and
// the waiting events follow, in order, when the listeners let go. After
// it all, the accounting is back at rest.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "childprocess.h"
#include "events/eventdispatcher.h"
#include "serverfixture.h"

using namespace storetest;
using paramlink::EventDispatcher;
using paramlink::EventPool;
using tovik::test::WaitUntil;

namespace {

class StuckThreadsTest : public ServerFixture {
protected:
    void TearDown() override
    {
        for (EventRecorder* r : _held)
            r->Let();
        ServerFixture::TearDown();
    }

    // n socket configs whose listeners hold every callback.
    void holdListeners(int n)
    {
        for (int i = 0; i < n; ++i) {
            Config* c = client();
            ASSERT_NE(c, nullptr);
            EventRecorder& r = _recorders.New();
            r.Hold();
            _held.push_back(&r);
            ASSERT_TRUE(c->AddEventListener(&r));
        }
    }
    int heldInside()
    {
        int inside = 0;
        for (EventRecorder* r : _held)
            inside += r->Events().empty() ? 0 : 1;
        return inside;
    }
    void letGo()
    {
        for (EventRecorder* r : _held)
            r->Let();
    }

    // The threads left free end, the poller waits, a spare behind it,
    // nobody delivers and the timer is not set (or has gone off).
    static bool AtRest()
    {
        return WaitUntil(
            [] {
                const EventPool::Census c = EventDispatcher::Instance().Count();
                return c.threads <= EventDispatcher::kKeptThreads && c.spares == c.threads - 1 && c.pollerWaits &&
                       c.delivering == 0 && !c.timerSet;
            },
            60000);
    }

    static void ExpectInOrder(EventRecorder& r, int first, int last)
    {
        const auto events = r.Events();
        ASSERT_EQ(events.size(), size_t(last - first + 1));
        for (size_t i = 0; i < events.size(); ++i)
            ASSERT_EQ(events[i].intValue, first + int(i)) << i;
    }

    std::vector<EventRecorder*> _held;
};

// Listeners that return at once set the stuck timer about once per stuck
// time of events (once the stream has settled) and wake a spare no more
// often: a timer set and unset around each turn would cost two system
// calls an event, one left set at each turn a spare's wake-up an event.
// The bound grows with the time the events took, and the stream settles
// again after each pause of a stuck time between two events (a slow or
// busy machine makes some), so a slow machine passes too. A busy machine
// may also leave the poller waiting inside a turn past the stuck time: the
// pool takes it for a listener that sits, and from then on each event of
// the strand wakes a spare for its turn, by design; those wake-ups are
// counted apart.
TEST_F(StuckThreadsTest, FastListenersSetTheTimerOncePerStuckTime)
{
    const int events = 200;
    Config* writer = client(false);
    Config* watched = client();
    ASSERT_TRUE(writer && watched);
    EventRecorder& heard = _recorders.New();
    ASSERT_TRUE(watched->AddEventListener(&heard));
    ASSERT_TRUE(writer->SetIntegerValue(kIntId, 0));
    ASSERT_TRUE(heard.WaitFor(1, 60000));
    ASSERT_TRUE(AtRest());
    const EventPool::Census before = EventDispatcher::Instance().Count();
    const auto start = std::chrono::steady_clock::now();
    for (int v = 1; v <= events; ++v) {
        ASSERT_TRUE(writer->SetIntegerValue(kIntId, v));
        ASSERT_TRUE(heard.WaitFor(size_t(v) + 1, 60000));
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const EventPool::Census after = EventDispatcher::Instance().Count();
    const auto stuck = std::chrono::milliseconds(EventDispatcher::kStuckMs);
    const long bound = 2 + long(took / stuck);
    // A round's gap from the last is at most the gap between their events'
    // calls: each such gap of a stuck time or more may start a settling.
    const std::vector<RecordedEvent> calls = heard.Events();
    ASSERT_EQ(calls.size(), size_t(events) + 1);
    long settlings = 1;
    for (size_t i = 2; i < calls.size(); ++i)
        settlings += calls[i].heardAt - calls[i - 1].heardAt >= stuck ? 1 : 0;
    EXPECT_LE(after.timerSettings - before.timerSettings, EventPool::kCloseRounds * settlings + bound)
        << settlings << " settlings";
    const long slowWakeUps = after.slowWakeUps - before.slowWakeUps;
    EXPECT_LE(after.spareWakes - before.spareWakes - slowWakeUps, bound)
        << slowWakeUps << " wake-ups for a slow strand, " << after.pollsTaken - before.pollsTaken << " polls taken";
    // One an event, and one more each time a spare the timer woke looked
    // before the one woken for it.
    EXPECT_LE(slowWakeUps, events + bound);
}

TEST_F(StuckThreadsTest, OneHeldListenerHoldsUpNoOtherSocketConfig)
{
    Config* writer = client(false);
    Config* healthy = client();
    ASSERT_TRUE(writer && healthy);
    EventRecorder& heard = _recorders.New();
    ASSERT_TRUE(healthy->AddEventListener(&heard));
    holdListeners(1);
    ASSERT_TRUE(writer->SetIntegerValue(kIntId, 1));
    ASSERT_TRUE(_held[0]->WaitFor(1, 60000)) << "inside its first callback";
    for (int v = 2; v <= 200; ++v)
        ASSERT_TRUE(writer->SetIntegerValue(kIntId, v));
    ASSERT_TRUE(heard.WaitFor(200, 60000)) << "another config's events waited for the held listener";
    ExpectInOrder(heard, 1, 200);
    letGo();
    ASSERT_TRUE(_held[0]->WaitFor(200, 60000));
    ExpectInOrder(*_held[0], 1, 200);
    EXPECT_TRUE(AtRest());
}

TEST_F(StuckThreadsTest, HeldListenersPastTheThreadCapLeaveCachingReadsFresh)
{
    const int held = 70;
    const int sets = 300;
    Config* writer = client(false);
    Config* healthy = client(true);
    ASSERT_TRUE(writer && healthy);
    EventRecorder& heard = _recorders.New();
    ASSERT_TRUE(healthy->AddEventListener(&heard));
    holdListeners(held);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(writer->SetIntegerValue(kIntId, 0));
    // Every thread but the one reading sockets ends in a held listener,
    // the last of them the poller, whose poll the last spare took.
    const int inside = std::min(held, EventDispatcher::kMaxThreads - 1);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const EventPool::Census c = EventDispatcher::Instance().Count();
            return c.threads == EventDispatcher::kMaxThreads && c.spares == 0 && c.pollerWaits &&
                   heldInside() >= inside;
        },
        120000))
        << heldInside() << " held";

    for (int v = 1; v <= sets; ++v) {
        ASSERT_TRUE(writer->SetIntegerValue(kIntId, v));
        int value = -1;
        ASSERT_TRUE(healthy->GetIntegerValue(kIntId, value));
        ASSERT_EQ(value, v) << "a caching read answered a value older than one acknowledged";
    }
    letGo();
    ASSERT_TRUE(heard.WaitFor(size_t(sets) + 1, 60000));
    ExpectInOrder(heard, 0, sets);
    for (EventRecorder* r : _held)
        ASSERT_TRUE(r->WaitFor(size_t(sets) + 1, 60000));
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "every event thread but the one reading sockets (" +
                             std::to_string(EventDispatcher::kMaxThreads - 1) + ") sits in a listener; ";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << "said once: " << said;
    EXPECT_TRUE(AtRest());
}

} // namespace
