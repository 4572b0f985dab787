// The bounded wait for output to leave a line, against scripted queues:
// pseudo-terminals never hold output back, as a line under flow control does.
#include "serial/outputdrain.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

struct DrainCase {
    const char* name;
    // The queue's length at the n-th look (n from 0).
    std::function<int(int)> queue;
    bool drained;
    int error;
    // The waiting time when it ends, on a clock that moves only by the
    // pauses between looks.
    qint64 spentMs;
};

TEST(OutputDrainTest, WaitsWhileTheQueueShrinksAndNoLonger)
{
    const int stall = OutputDrain::kStallMs;
    const int limit = OutputDrain::kLimitMs;
    const int poll = OutputDrain::kPollMs;
    const DrainCase cases[] = {
        {"empty at once", [](int) { return 0; }, true, 0, 0},
        {"drains", [](int n) { return n < 20 ? 20 - n : 0; }, true, 0, 20 * poll},
        {"held by flow control", [](int) { return 64; }, false, ETIMEDOUT, stall},
        {"held after shrinking", [](int n) { return n < 10 ? 100 - n : 90; }, false, ETIMEDOUT, 10 * poll + stall},
        {"shrinks for ever", [](int n) { return 1000000 - n; }, false, ETIMEDOUT, limit},
        {"cannot be read", [](int) { errno = EIO; return -1; }, false, EIO, 0},
    };
    for (const DrainCase& c : cases) {
        SCOPED_TRACE(c.name);
        int looks = 0;
        qint64 now = 0;
        errno = 0;
        const bool drained = OutputDrain::Wait(-1, [&](int) { return c.queue(looks++); },
                                               DaemonClock([&now] { return now; }), [&now, poll] { now += poll; });
        const int error = errno;
        EXPECT_EQ(drained, c.drained);
        if (!c.drained) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(now, c.spentMs);
    }
}

// The program's own clock: a queue that is held back is given up once it
// has waited the stall out, never before.
TEST(OutputDrainTest, RealClockWaitsTheStallOut)
{
    const qint64 start = DaemonClock::MonotonicMs();
    EXPECT_TRUE(OutputDrain::Wait(-1, [](int) { return 0; }));
    errno = 0;
    EXPECT_FALSE(OutputDrain::Wait(-1, [](int) { return 64; }));
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_GE(DaemonClock::MonotonicMs() - start, OutputDrain::kStallMs);
}

TEST(OutputDrainTest, QueueOfADescriptorThatIsNoTerminal)
{
    errno = 0;
    EXPECT_EQ(OutputDrain::Queued(-1), -1);
    EXPECT_EQ(errno, EBADF);
}

}
