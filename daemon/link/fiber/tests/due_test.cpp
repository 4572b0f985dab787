// Which wait is due: its deadline, a read's end of reads when sooner, at
// once once cancelled; its descriptor ready ends it whatever the time.
#include <gtest/gtest.h>

#include <poll.h>

#include "fiber/due.h"

namespace {

// Only the deadline and the read flag vary between cases; the descriptor and events stay fixed.
fiber::Wait WaitOf(long long deadlineMs, bool read)
{
    fiber::Wait wait;
    wait.fd = 3;
    wait.events = POLLIN;
    wait.deadlineMs = deadlineMs;
    wait.read = read;
    return wait;
}

TEST(DueTest, WhenAWaitEnds)
{
    // A read with deadline 500 and end of reads 200 is due at 200, the sooner of the two. A wait
    // that is not a read keeps 500. Cancelled gives 0 whatever the deadline.
    struct Case {
        const char* name;
        long long deadlineMs;
        bool read;
        bool cancelled;
        long long readsEndMs;
        long long dueMs;
    } const cases[] = {
        {"its deadline", 500, false, false, -1, 500},
        {"no deadline", -1, false, false, -1, -1},
        {"a read's, no end of reads", 500, true, false, -1, 500},
        {"a read's, the end of reads sooner", 500, true, false, 200, 200},
        {"a read's, the end of reads later", 500, true, false, 900, 500},
        {"a read's without a deadline ends by the end of reads", -1, true, false, 900, 900},
        {"not a read's: the end of reads does not count", 500, false, false, 200, 500},
        {"cancelled: at once", 500, true, true, 200, 0},
        {"cancelled without a deadline: at once", -1, false, true, -1, 0},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fiber::DueMs(WaitOf(c.deadlineMs, c.read), c.cancelled, c.readsEndMs), c.dueMs);
    }
}

// dueMs -1 without revents is never due, even at 1000000. Any nonzero revents, POLLHUP included,
// is due before its time. dueMs 0 is due at now 0.
TEST(DueTest, WhetherItEndsNow)
{
    struct Case {
        const char* name;
        long long dueMs;
        int revents;
        long long nowMs;
        bool due;
    } const cases[] = {
        {"before its time", 500, 0, 499, false},
        {"at its time", 500, 0, 500, true},
        {"after it", 500, 0, 501, true},
        {"never, nothing came", -1, 0, 1000000, false},
        {"its descriptor ready before its time", 500, POLLIN, 10, true},
        {"a hang-up counts as ready", -1, POLLHUP, 10, true},
        {"at once", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fiber::Due(c.dueMs, c.revents, c.nowMs), c.due);
    }
}

} // namespace
