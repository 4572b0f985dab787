// Strands on pipes: a task waiting for its descriptor leaves the thread to
// the others and goes on from the event loop; a strand's tasks run in turn;
// a drain runs everything to its end without the event loop; deadlines, the
// end of reads and a cancel end waits, also a cancel from another strand's
// task; a strand let go at the end of its own task lives until the task
// returned; while waits block, a task runs to its end at once.
#include <gtest/gtest.h>

#include <QTimer>

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/daemonclock.h"
#include "fiber/strand.h"
#include "fiber/wait.h"
#include "pipe.h"
#include "qtwait.h"
#include "synchronous.h"

namespace {

using fiber::Strand;


const int kLong = 60000;

TEST(StrandTest, ATaskWaitingForItsDescriptorLeavesTheThreadToTheOthers)
{
    Pipe a, b;
    std::string log;
    auto one = Strand::Make();
    auto two = Strand::Make();
    one->Post([&] {
        log += "a1 ";
        log += fiber::Ready(a.In(), POLLIN, kLong) == POLLIN ? "a2 " : "a? ";
    });
    two->Post([&] {
        log += "b1 ";
        log += fiber::Ready(b.In(), POLLIN, kLong) == POLLIN ? "b2 " : "b? ";
    });
    EXPECT_EQ(log, "a1 b1 ") << "each ran up to its wait, at once";
    EXPECT_FALSE(one->Idle());
    EXPECT_FALSE(two->Idle());

    b.Put();
    ASSERT_TRUE(WaitFor([&] { return two->Idle(); }));
    EXPECT_EQ(log, "a1 b1 b2 ");
    EXPECT_FALSE(one->Idle());
    a.Put();
    ASSERT_TRUE(WaitFor([&] { return one->Idle(); }));
    EXPECT_EQ(log, "a1 b1 b2 a2 ");
}

TEST(StrandTest, AStrandsTasksRunInTurn)
{
    Pipe line;
    std::string log;
    auto strand = Strand::Make();
    strand->Post([&] {
        log += "1 ";
        fiber::Ready(line.In(), POLLIN, kLong);
        log += "1' ";
    });
    strand->Post([&] { log += "2 "; });
    EXPECT_EQ(log, "1 ");
    EXPECT_EQ(strand->Queued(), 1) << "the second waits for the first to return";
    line.Put();
    ASSERT_TRUE(WaitFor([&] { return strand->Idle(); }));
    EXPECT_EQ(log, "1 1' 2 ");
}

TEST(StrandTest, AWaitsTimeEndsItFromTheEventLoop)
{
    Pipe line;
    int revents = -1;
    auto strand = Strand::Make();
    const long long before = DaemonClock::MonotonicMs();
    strand->Post([&] { revents = fiber::Ready(line.In(), POLLIN, 50); });
    ASSERT_TRUE(WaitFor([&] { return strand->Idle(); }));
    EXPECT_EQ(revents, 0);
    EXPECT_GE(DaemonClock::MonotonicMs() - before, 50);
}

TEST(StrandTest, ADrainRunsEveryStrandsWaitsToTheEndWithoutTheEventLoop)
{
    Pipe a, b;
    std::string oneLog, twoLog;
    bool eventLoopRan = false;
    QTimer::singleShot(0, [&] { eventLoopRan = true; });
    auto one = Strand::Make();
    auto two = Strand::Make();
    one->Post([&] {
        oneLog += fiber::Ready(a.In(), POLLIN, 30) == 0 ? "time " : "? ";
        oneLog += fiber::Ready(a.In(), POLLIN, 30) == 0 ? "time " : "? ";
    });
    one->Post([&] { oneLog += "next "; });
    two->Post([&] { twoLog += fiber::Ready(b.In(), POLLIN, kLong) == POLLIN ? "ready " : "? "; });
    b.Put();

    one->Drain();
    EXPECT_TRUE(one->Idle());
    EXPECT_EQ(oneLog, "time time next ");
    EXPECT_TRUE(two->Idle()) << "the other's descriptor came meanwhile";
    EXPECT_EQ(twoLog, "ready ");
    EXPECT_FALSE(eventLoopRan);
    EXPECT_TRUE(WaitFor([&] { return eventLoopRan; }));
}

TEST(StrandTest, TheEndOfReadsEndsADrivenReadsWait)
{
    Pipe line;
    int read = -1;
    int other = -1;
    long long otherTook = -1;
    auto strand = Strand::Make();
    strand->Post([&] {
        read = fiber::Ready(line.In(), POLLIN, kLong, true);
        const long long at = DaemonClock::MonotonicMs();
        other = fiber::Ready(line.In(), POLLIN, 30);
        otherTook = DaemonClock::MonotonicMs() - at;
    });
    fiber::EndReadsBy(DaemonClock::MonotonicMs());
    const long long before = DaemonClock::MonotonicMs();
    strand->Drain();
    fiber::EndReadsBy(-1);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(other, 0);
    EXPECT_GE(otherTook, 30) << "a wait that is not a read's keeps its time";
    EXPECT_LT(DaemonClock::MonotonicMs() - before, kLong / 2);
}

TEST(StrandTest, ACancelEndsEveryWaitAtOnce)
{
    Pipe line;
    std::string log;
    auto strand = Strand::Make();
    strand->Post([&] {
        log += fiber::Ready(line.In(), POLLIN, kLong) == 0 ? "ended " : "? ";
        fiber::Pause(kLong);
        log += "paused ";
    });
    strand->Post([&] { log += fiber::Ready(line.In(), POLLIN, kLong) == 0 ? "next-ended " : "? "; });
    EXPECT_EQ(log, "");
    strand->Cancel();
    EXPECT_EQ(log, "ended paused next-ended ");
    EXPECT_TRUE(strand->Idle());
}

// A strand's cancel goes with its tasks, whatever fiber each runs in (the
// fibers are kept between tasks, the last one kept taken first): a task a
// strand not cancelled posts waits as ever in the fiber a cancelled one's
// task ended in, and a task posted after a cancel ends its waits at once in
// a fiber that was never cancelled.
TEST(StrandTest, ACancelGoesWithItsStrandNotWithTheFiber)
{
    Pipe line, other;
    std::string log;
    auto cancelled = Strand::Make();
    cancelled->Post([&] { fiber::Ready(line.In(), POLLIN, kLong); });
    cancelled->Cancel();
    ASSERT_TRUE(cancelled->Idle());

    auto fresh = Strand::Make();
    fresh->Post([&] { log += fiber::Ready(other.In(), POLLIN, kLong) == POLLIN ? "waited " : "ended "; });
    EXPECT_FALSE(fresh->Idle()) << "its wait ended at once";
    other.Put();
    ASSERT_TRUE(WaitFor([&] { return fresh->Idle(); }));
    EXPECT_EQ(log, "waited ");

    auto later = Strand::Make();
    later->Cancel();
    later->Post([&] {
        log += fiber::Ready(line.In(), POLLIN, kLong) == 0 ? "ended " : "? ";
        fiber::Pause(kLong);
        log += "paused ";
    });
    EXPECT_EQ(log, "waited ended paused ");
    EXPECT_TRUE(later->Idle());
}

// A cancel made in another strand's task, where the waiting task cannot
// be resumed, ends its wait at the drive that follows.
TEST(StrandTest, ACancelMadeInATaskEndsTheWaitAtTheDrive)
{
    Pipe line;
    std::string log;
    auto waiting = Strand::Make();
    waiting->Post([&] { log += fiber::Ready(line.In(), POLLIN, kLong) == 0 ? "ended " : "? "; });
    auto canceller = Strand::Make();
    canceller->Post([&] { waiting->Cancel(); });
    ASSERT_TRUE(canceller->Idle());
    EXPECT_EQ(log, "");
    const long long before = DaemonClock::MonotonicMs();
    waiting->Drain();
    EXPECT_EQ(log, "ended ");
    EXPECT_LT(DaemonClock::MonotonicMs() - before, kLong / 2);
}

TEST(StrandTest, ATaskPostingToAnotherStrandStartsItFromTheEventLoop)
{
    std::string log;
    auto one = Strand::Make();
    auto two = Strand::Make();
    one->Post([&] {
        two->Post([&] { log += "two "; });
        log += "one ";
    });
    EXPECT_EQ(log, "one ");
    EXPECT_FALSE(two->Idle());
    ASSERT_TRUE(WaitFor([&] { return two->Idle(); }));
    EXPECT_EQ(log, "one two ");
}

TEST(StrandTest, AStrandLetGoAtTheEndOfItsOwnTaskLivesUntilTheTaskReturned)
{
    // As a probe's task lets its engine, and with it the strand, go.
    Pipe line;
    auto strand = Strand::Make();
    std::weak_ptr<Strand> seen = strand;
    auto holder = std::make_shared<std::shared_ptr<Strand>>(strand);
    strand.reset();
    bool ended = false;
    (*holder)->Post([&, holder] {
        fiber::Ready(line.In(), POLLIN, kLong);
        holder->reset();
        ended = !seen.expired();
    });
    line.Put();
    ASSERT_TRUE(WaitFor([&] { return seen.expired(); }));
    EXPECT_TRUE(ended) << "alive to the task's end";
}

TEST(StrandTest, ACancelFromAnotherStrandsTaskEndsTheWaitFromTheEventLoopAtOnce)
{
    Pipe line;
    int revents = -1;
    auto waiting = Strand::Make();
    waiting->Post([&] { revents = fiber::Ready(line.In(), POLLIN, kLong); });
    auto other = Strand::Make();
    other->Post([&] { waiting->Cancel(); });
    EXPECT_FALSE(waiting->Idle()) << "a fiber does not resume another";
    // Long before the wait's own time.
    ASSERT_TRUE(WaitFor([&] { return waiting->Idle(); }, kLong / 2));
    EXPECT_EQ(revents, 0);
}

TEST(StrandTest, WhileWaitsBlockATaskRunsAtOnceToItsEnd)
{
    Pipe line;
    std::string log;
    auto strand = Strand::Make();
    {
        tovik::test::Synchronous synchronous;
        strand->Post([&] {
            strand->Post([&] { log += "after "; });
            log += fiber::Ready(line.In(), POLLIN, 30) == 0 ? "waited " : "? ";
        });
        EXPECT_EQ(log, "waited after ") << "what it posted ran after it";
        EXPECT_TRUE(strand->Idle());
    }
    strand->Post([&] { log += fiber::Ready(line.In(), POLLIN, kLong) == POLLIN ? "fiber " : "? "; });
    EXPECT_FALSE(strand->Idle()) << "the thread given back again once the guard went";
    line.Put();
    ASSERT_TRUE(WaitFor([&] { return strand->Idle(); }));
    EXPECT_EQ(log, "waited after fiber ");
}

} // namespace
