// The event threads' accounting as a table of the pool's states: who takes
// a ready strand, and who reads the sockets, when the pool is idle, when
// the poller delivers, when every delivering thread sits in a listener, and
// at the thread cap.
#include <gtest/gtest.h>

#include <string>

#include "events/eventdispatcher.h"
#include "events/poolstep.h"

namespace {

using paramlink::EventDispatcher;
using paramlink::PoolStep;
using paramlink::PoolView;

const int kCap = EventDispatcher::kMaxThreads;

enum class Asker { Poller, Spare, SpareNothingReady, Other, ForSlow };

struct Row {
    const char* state;
    Asker asker;
    PoolView pool;
    PoolStep expected;
};

PoolView Pool(int threads, int spares, int fresh, bool pollerWaits, bool pollerStuck, bool wakePending = false,
              bool slowReady = false)
{
    PoolView v;
    v.threads = threads;
    v.spares = spares;
    v.fresh = fresh;
    v.pollerWaits = pollerWaits;
    v.pollerStuck = pollerStuck;
    v.maxThreads = kCap;
    v.wakePending = wakePending;
    v.slowReady = slowReady;
    return v;
}

const Row kRows[] = {
    // Idle: the poller waits for socket data, a spare behind it.
    {"idle: the poller delivers what it read", Asker::Poller, Pool(2, 1, 0, true, false), PoolStep::Deliver},
    {"idle: a writer's strand wakes the poller", Asker::Other, Pool(2, 1, 0, true, false), PoolStep::WakePoller},
    {"idle: a second strand while the wake is on its way", Asker::Other, Pool(2, 1, 0, true, false, true),
     PoolStep::Nothing},
    {"first use: the only thread starts a spare before it delivers", Asker::Poller, Pool(1, 0, 0, true, false),
     PoolStep::StartSpareThenDeliver},
    {"no thread yet: a writer's strand starts one", Asker::Other, Pool(0, 0, 0, false, false),
     PoolStep::StartThread},
    // Polling and delivering: the poller is in a fresh turn.
    {"the poller delivers: a writer's strand is left to it", Asker::Other, Pool(2, 1, 1, false, false),
     PoolStep::LeaveToDeliverer},
    {"a fresh delivering thread, the poller waiting: left to the deliverer", Asker::Other,
     Pool(3, 1, 1, true, false), PoolStep::LeaveToDeliverer},
    {"a fresh delivering thread but no spare to hear the timer: the poller is woken", Asker::Other,
     Pool(3, 0, 1, true, false), PoolStep::WakePoller},
    {"the timer, the poller fresh, nothing waiting", Asker::SpareNothingReady, Pool(2, 1, 1, false, false),
     PoolStep::Nothing},
    {"the timer, strands left to a fresh deliverer", Asker::Spare, Pool(3, 1, 1, true, false),
     PoolStep::LeaveToDeliverer},
    {"strands ready, the poller waits: the spare wakes it", Asker::Spare, Pool(3, 1, 0, true, false),
     PoolStep::WakePoller},
    // All in listeners: every delivering thread is stuck.
    {"the poller stuck: the spare takes the poll, strands or not", Asker::SpareNothingReady,
     Pool(2, 1, 0, false, true), PoolStep::TakePoll},
    {"the poller stuck with strands waiting", Asker::Spare, Pool(2, 1, 0, false, true), PoolStep::TakePoll},
    {"the poller stuck, a thread fresh elsewhere: the poll still moves", Asker::Spare, Pool(3, 1, 1, false, true),
     PoolStep::TakePoll},
    {"deliverers stuck, the poller waits: the spare wakes it", Asker::Spare, Pool(5, 2, 0, true, false),
     PoolStep::WakePoller},
    {"deliverers stuck, poller polling: a writer's strand wakes it", Asker::Other, Pool(4, 1, 0, true, false),
     PoolStep::WakePoller},
    {"deliverers and poller stuck, a spare: a writer's strand wakes it", Asker::Other,
     Pool(4, 1, 0, false, true), PoolStep::WakeSpare},
    {"a new poller whose spare was the last starts one", Asker::Poller, Pool(5, 0, 0, true, false),
     PoolStep::StartSpareThenDeliver},
    {"every thread stuck, no spare: a writer's strand starts one", Asker::Other, Pool(5, 0, 0, false, true),
     PoolStep::StartThread},
    // At the cap: the poller only reads, strands wait.
    {"at the cap the poller keeps reading", Asker::Poller, Pool(kCap, 0, 0, true, false), PoolStep::AtCap},
    {"one below the cap the poller still starts a spare", Asker::Poller, Pool(kCap - 1, 0, 0, true, false),
     PoolStep::StartSpareThenDeliver},
    {"at the cap a writer's strand waits", Asker::Other, Pool(kCap, 0, 0, false, true), PoolStep::AtCap},
    {"at the cap the stuck poller's spare still takes the poll", Asker::Spare, Pool(kCap, 1, 0, false, true),
     PoolStep::TakePoll},
    // Slow strands (the poller was stuck in them once) go to other threads.
    {"a slow strand, the poller waiting: its spare is woken for it", Asker::ForSlow, Pool(2, 1, 0, true, false),
     PoolStep::WakeSpare},
    {"a slow strand, the poller delivering, two spares: one is woken", Asker::ForSlow, Pool(3, 2, 1, false, false),
     PoolStep::WakeSpare},
    {"a slow strand, the poller delivering with its last spare: a thread starts", Asker::ForSlow,
     Pool(2, 1, 1, false, false), PoolStep::StartThread},
    {"a slow strand at the cap waits", Asker::ForSlow, Pool(kCap, 0, 0, true, false), PoolStep::AtCap},
    {"a spare with slow strands waiting, the poller waiting: it delivers them", Asker::Spare,
     Pool(2, 1, 0, true, false, false, true), PoolStep::DeliverSlow},
    {"the last spare behind the delivering poller stays for all slow strands", Asker::Spare,
     Pool(2, 1, 1, false, false, false, true), PoolStep::LeaveToDeliverer},
    {"a stuck poller's poll first, slow strands after", Asker::Spare, Pool(3, 2, 0, false, true, false, true),
     PoolStep::TakePoll},
};

TEST(PoolStepTest, WhoTakesAReadyStrandInEachStateOfThePool)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.state);
        PoolStep step = PoolStep::Nothing;
        switch (row.asker) {
        case Asker::Poller:
            step = paramlink::ForPoller(row.pool);
            break;
        case Asker::Spare:
            step = paramlink::ForSpare(row.pool, true);
            break;
        case Asker::SpareNothingReady:
            step = paramlink::ForSpare(row.pool, false);
            break;
        case Asker::Other:
            step = paramlink::ForOtherThread(row.pool);
            break;
        case Asker::ForSlow:
            step = paramlink::ForSlowStrand(row.pool);
            break;
        }
        EXPECT_EQ(int(step), int(row.expected));
    }
}

// A spare that found nothing to do ends only while another stays behind
// whoever delivers, beyond the kept threads, with no strand waiting.
TEST(PoolStepTest, ASpareEndsOnlyWithAnotherBehindIt)
{
    const int kept = EventDispatcher::kKeptThreads;
    const struct {
        const char* state;
        PoolView pool;
        bool ready;
        bool ends;
    } rows[] = {
        {"three threads, two spares", Pool(3, 2, 0, true, false), false, true},
        {"the kept threads stay", Pool(2, 1, 0, true, false), false, false},
        {"the last spare behind a stuck deliverer stays", Pool(3, 1, 0, true, false), false, false},
        {"the last spare behind the delivering poller stays", Pool(3, 1, 1, false, false), false, false},
        {"strands wait", Pool(4, 2, 0, true, false), true, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(paramlink::SpareMayEnd(row.pool, kept, row.ready), row.ends) << row.state;
}

// Whatever the state, the poller leaves to deliver only while a spare
// stays behind it, or at the cap it stays; a spare delivers only slow
// strands and leaves another spare behind the poller when that delivers,
// and it always takes the poll from a stuck poller: the sockets are
// always read.
TEST(PoolStepTest, NoStepLeavesTheSocketsUnread)
{
    for (int threads = 0; threads <= kCap; ++threads)
        for (int spares = 0; spares <= threads && spares <= 3; ++spares)
            for (int fresh = 0; fresh <= 2; ++fresh)
                for (int poller = 0; poller < 3; ++poller) {
                    SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(spares) + " spares, " +
                                 std::to_string(fresh) + " fresh, poller " + std::to_string(poller));
                    const PoolView pool = Pool(threads, spares, fresh, poller == 0, poller == 1);
                    const PoolStep byPoller = paramlink::ForPoller(pool);
                    if (byPoller == PoolStep::Deliver) {
                        EXPECT_GE(spares, 1);
                    }
                    if (byPoller == PoolStep::StartSpareThenDeliver) {
                        EXPECT_LT(threads, kCap);
                    }
                    if (spares == 0)
                        continue;
                    for (bool ready : {false, true})
                        for (bool slow : {false, true}) {
                            PoolView asked = pool;
                            asked.slowReady = ready && slow;
                            const PoolStep bySpare = paramlink::ForSpare(asked, ready);
                            EXPECT_NE(int(bySpare), int(PoolStep::Deliver));
                            EXPECT_NE(int(bySpare), int(PoolStep::StartSpareThenDeliver));
                            if (poller == 1) {
                                EXPECT_EQ(int(bySpare), int(PoolStep::TakePoll));
                            }
                            if (bySpare == PoolStep::DeliverSlow) {
                                EXPECT_TRUE(spares > 1 || poller == 0);
                            }
                        }
                }
}

} // namespace
