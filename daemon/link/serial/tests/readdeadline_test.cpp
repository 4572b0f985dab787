// The time by which every serial read ends, for a process that stops: a
// read waits its whole idle time until it is near, less as it comes, none
// once it has come; lifted, as ever.
#include <gtest/gtest.h>

#include "base/daemonclock.h"
#include "serial/readdeadline.h"

namespace {

TEST(ReadDeadlineTest, AReadWaitsNoLaterThanTheDeadline)
{
    const int idleMs = 500;
    EXPECT_EQ(serial::ReadWaitMs(idleMs), idleMs) << "none set";
    // Far off: the whole idle time.
    serial::EndReadsBy(DaemonClock::MonotonicMs() + 3600 * 1000);
    EXPECT_EQ(serial::ReadWaitMs(idleMs), idleMs);
    EXPECT_FALSE(serial::ReadsEnded());
    // Near: what is left of it, at most.
    serial::EndReadsBy(DaemonClock::MonotonicMs() + 200);
    EXPECT_LE(serial::ReadWaitMs(idleMs), 200);
    // Come: no wait at all.
    serial::EndReadsBy(DaemonClock::MonotonicMs() - 1);
    EXPECT_EQ(serial::ReadWaitMs(idleMs), 0);
    EXPECT_TRUE(serial::ReadsEnded());
    serial::EndReadsBy(-1);
    EXPECT_EQ(serial::ReadWaitMs(idleMs), idleMs);
    EXPECT_FALSE(serial::ReadsEnded());
}

} // namespace
