// A listener that stops taking events: it loses its oldest ones (with a
// logged count), keeps the newest in order, and never holds up a writer or
// another config's listeners.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "childprocess.h"
#include "eventrecorder.h"
#include "events/eventdispatcher.h"
#include "events/listenerqueue.h"
#include "paramlink/paramlink.h"
#include "testtable.h"

using namespace storetest;
using paramlink::EventDispatcher;
using paramlink::ListenerQueue;
using tovik::test::WaitUntil;

namespace {

// The threads of this process now, as the system numbers them.
std::set<long> ProcessThreads()
{
    std::set<long> tids;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return tids;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            tids.insert(std::atol(entry->d_name));
    closedir(dir);
    return tids;
}

// Threads left free by earlier cases have ended: the kept event threads at
// most are left.
bool DispatcherQuiet()
{
    return WaitUntil([] { return EventDispatcher::Instance().Threads() <= EventDispatcher::kKeptThreads; }, 60000);
}

class ListenerQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTestConfig(kLocalTestConfig);
        _writer = open();
        _watched = open();
        ASSERT_TRUE(_writer && _watched);
    }
    void TearDown() override
    {
        for (Config* c : _open)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(c);
    }
    Config* open()
    {
        Config* c = ConfigFactoryImpl::GetInstance()->CreateConfig(
            "local://configid=" + std::to_string(kLocalTestConfig), "");
        if (c)
            _open.push_back(c);
        return c;
    }
    // Runs the writes on a thread and reports whether they all finished in
    // time while the listener was stuck.
    bool writesFinish(const std::function<void()>& writes)
    {
        std::atomic<bool> done{false};
        std::thread writer([&] {
            writes();
            done = true;
        });
        const bool inTime = WaitUntil([&] { return done.load(); }, 120000);
        writer.join();
        return inTime;
    }

    RecorderPool _recorders;
    std::vector<Config*> _open;
    Config* _writer = nullptr;
    Config* _watched = nullptr;
};

TEST_F(ListenerQueueTest, StuckListenerLosesTheOldestEventsNeverTheWriterItsTime)
{
    EventRecorder& stuck = _recorders.New();
    EventRecorder& other = _recorders.New();
    LetGoAtEnd letGo(stuck);
    Config* otherConfig = open();
    ASSERT_NE(otherConfig, nullptr);
    ASSERT_TRUE(DispatcherQuiet());
    stuck.Hold();
    ASSERT_TRUE(_watched->AddEventListener(&stuck));
    ASSERT_TRUE(_writer->SetIntegerValue(kIntId, 1));
    ASSERT_TRUE(stuck.WaitFor(1)) << "inside its first callback";

    // Another config's change is taken at once by a thread that was free
    // before it came: no thread has to be started for it after a while.
    const std::set<long> before = ProcessThreads();
    ASSERT_TRUE(otherConfig->AddEventListener(&other));
    ASSERT_TRUE(_writer->SetIntegerValue(kIntId, 2));
    ASSERT_TRUE(other.WaitFor(1, 60000)) << "another config's listener was held up";
    EXPECT_EQ(before.count(other.Events()[0].tid), 1u) << "its event waited for a thread started after it";

    // The burst, paced against the other config's listener alone: what
    // either listener loses is the stuck one's doing.
    const int extra = 1000;
    const int total = int(ListenerQueue::kMaxEvents) + extra;
    const int pace = 1024;
    testing::internal::CaptureStderr();
    bool otherKeptUp = true;
    EXPECT_TRUE(writesFinish([&] {
        for (int v = 3; v <= total + 1 && otherKeptUp; ++v) {
            _writer->SetIntegerValue(kIntId, v);
            if (v % pace == 0)
                otherKeptUp = other.WaitFor(size_t(v) - 1, 60000);
        }
    })) << "a writer waited for the stuck listener";
    EXPECT_TRUE(otherKeptUp) << "another config's listener was held up";
    EXPECT_TRUE(other.WaitFor(size_t(total), 60000)) << "another config's listener was held up";
    stuck.Let();
    ASSERT_TRUE(stuck.WaitFor(size_t(ListenerQueue::kMaxEvents) + 1, 60000));
    // The count is logged before the turn that follows the drop delivers.
    const std::string said = testing::internal::GetCapturedStderr();

    const auto otherEvents = other.Events();
    ASSERT_EQ(otherEvents.size(), size_t(total)) << "the other config lost none";
    for (size_t i = 0; i < otherEvents.size(); ++i)
        ASSERT_EQ(otherEvents[i].intValue, int(i) + 2) << i;
    const auto events = stuck.Events();
    ASSERT_EQ(events.size(), ListenerQueue::kMaxEvents + 1);
    EXPECT_EQ(events[0].intValue, 1);
    // The newest ones, in order, up to the last change.
    for (size_t i = 1; i < events.size(); ++i)
        ASSERT_EQ(events[i].intValue, total + 1 - int(events.size() - 1 - i)) << i;
    EXPECT_NE(
        said.find("config 6 (local): a listener fell behind; " + std::to_string(extra) + " oldest events dropped"),
        std::string::npos)
        << said;
    EXPECT_EQ(said.find("fell behind", said.find("fell behind") + 1), std::string::npos) << "one loss only: " << said;
}

// Queues that become ready at once are each taken by a thread of their
// own, whatever the threads were doing before: both listeners are called
// while both hold their threads. No timer stands in for a lost wake-up
// here, so a queue left on the list waits until the bound.
TEST_F(ListenerQueueTest, QueuesReadyAtOnceAreTakenAtOnce)
{
    const struct {
        const char* name;
        bool quiet;
    } cases[] = {
        {"after a quiet spell", true},
        {"right after other events", false},
    };
    int value = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config* first = open();
        Config* second = open();
        ASSERT_TRUE(first && second);
        EventRecorder& warmup = _recorders.New();
        ASSERT_TRUE(_watched->AddEventListener(&warmup));
        ASSERT_TRUE(_writer->SetIntegerValue(kIntId, ++value));
        ASSERT_TRUE(warmup.WaitFor(1));
        ASSERT_TRUE(_watched->RemoveEventListener(&warmup));
        if (c.quiet) {
            ASSERT_TRUE(DispatcherQuiet());
        }

        EventRecorder& a = _recorders.New();
        EventRecorder& b = _recorders.New();
        LetGoAtEnd letGoA(a);
        LetGoAtEnd letGoB(b);
        a.Hold();
        b.Hold();
        ASSERT_TRUE(first->AddEventListener(&a));
        ASSERT_TRUE(second->AddEventListener(&b));
        ASSERT_TRUE(_writer->SetIntegerValue(kIntId, ++value));
        EXPECT_TRUE(a.WaitFor(1, 60000)) << "the first queue waited";
        EXPECT_TRUE(b.WaitFor(1, 60000)) << "the second queue waited";
        a.Let();
        b.Let();
        ASSERT_TRUE(first->RemoveEventListener(&a));
        ASSERT_TRUE(second->RemoveEventListener(&b));
    }
}

// A queue alone ("config 9"), delivering to one recorder that holds its
// callbacks from the start; once it goes, whatever a case did, nothing is
// delivered any more.
struct HeldQueue {
    explicit HeldQueue(size_t maxEvents, size_t maxBytes = ListenerQueue::kMaxBytes)
        : hub(std::make_shared<paramlink::ListenerHub>()), listening(hub->Add(&recorder))
    {
        recorder.Hold();
        queue = ListenerQueue::Start(hub, "config 9", maxEvents, maxBytes);
    }
    ~HeldQueue()
    {
        recorder.Let();
        hub->Close();
        queue->Stop();
    }

    EventRecorder recorder;
    std::shared_ptr<paramlink::ListenerHub> hub;
    bool listening;
    std::shared_ptr<ListenerQueue> queue;
};

// The queue alone, with small bounds: by count and by bytes the oldest go
// first, the newest change always stays, and the count is logged once.
TEST(ListenerQueueBoundsTest, OldestGoFirstByCountAndByBytes)
{
    const struct {
        const char* name;
        size_t maxEvents;
        size_t maxBytes;
        std::vector<size_t> sizes; // value bytes of the changes after the first
        size_t kept;
    } cases[] = {
        {"by count", 3, 1u << 20, {0, 0, 0, 0, 0, 0, 0}, 3},
        {"by bytes", 100, 3 * (1000 + sizeof(paramlink::OwnedChange)), {999, 999, 999, 999, 999}, 3},
        {"a single change larger than the bound stays", 100, 10, {5000}, 1},
        {"nothing dropped", 10, 1u << 20, {1, 2, 3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldQueue held(c.maxEvents, c.maxBytes);
        ASSERT_TRUE(held.listening);
        EventRecorder& recorder = held.recorder;
        const std::shared_ptr<ListenerQueue>& queue = held.queue;
        paramlink::OwnedChange first;
        first.id = kIntId;
        first.intValue = 0;
        queue->Push(first);
        ASSERT_TRUE(recorder.WaitFor(1));
        testing::internal::CaptureStderr();
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            paramlink::OwnedChange change;
            change.id = kDataId;
            change.kind = ValueKind::Data;
            change.bytes = std::string(1, char(i + 1)) + std::string(c.sizes[i], 'x');
            queue->Push(std::move(change));
        }
        recorder.Let();
        ASSERT_TRUE(recorder.WaitFor(1 + c.kept));
        // Logged before the turn that follows the drop delivers.
        const std::string said = testing::internal::GetCapturedStderr();
        const auto events = recorder.Events();
        ASSERT_EQ(events.size(), 1 + c.kept);
        for (size_t k = 0; k < c.kept; ++k)
            EXPECT_EQ(events[1 + k].bytes[0], char(c.sizes.size() - c.kept + k + 1)) << k;
        const size_t dropped = c.sizes.size() - c.kept;
        if (dropped) {
            EXPECT_EQ(said, "paramlink: config 9: a listener fell behind; " + std::to_string(dropped) +
                                " oldest event" + (dropped == 1 ? "" : "s") + " dropped\n");
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

// The fence a test waits on: it passes once every change pushed before it
// reached the listeners, or was dropped past the bounds, or cleared by
// Stop; what it saw delivered by then is all there was to deliver.
TEST(ListenerQueueFenceTest, PassesOnceEveryChangeBeforeItIsSettled)
{
    const struct {
        const char* name;
        size_t maxEvents;
        int pushed; // after the first, which the held listener is in
        bool stop;
        size_t delivered;
    } cases[] = {
        {"delivered", 100, 5, false, 6},
        {"oldest dropped past the bound", 2, 5, false, 3},
        {"cleared by Stop", 100, 5, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldQueue held(c.maxEvents);
        ASSERT_TRUE(held.listening);
        EventRecorder& recorder = held.recorder;
        const std::shared_ptr<ListenerQueue>& queue = held.queue;
        EXPECT_TRUE(queue->WaitDelivered(0)) << "nothing pushed yet";
        testing::internal::CaptureStderr();
        for (int i = 0; i <= c.pushed; ++i) {
            paramlink::OwnedChange change;
            change.id = kIntId;
            change.intValue = i;
            queue->Push(std::move(change));
            if (i == 0) {
                ASSERT_TRUE(recorder.WaitFor(1)) << "inside its first callback";
            }
        }
        if (c.stop)
            queue->Stop();
        bool passed = false;
        size_t seen = 0;
        std::thread fence([&] {
            passed = queue->WaitDelivered(60000);
            seen = recorder.Events().size();
        });
        recorder.Let();
        fence.join();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(passed);
        EXPECT_EQ(seen, c.delivered);
        const auto events = recorder.Events();
        ASSERT_EQ(events.size(), c.delivered);
        EXPECT_EQ(events.back().intValue, c.stop ? 0 : c.pushed) << "the newest stays";
    }
}

} // namespace
