// A fiber runs a task to its first suspension and on from there; a wait
// outside any fiber blocks as poll() does; a cancelled fiber's waits end at
// once.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <string>

#include "base/daemonclock.h"
#include "fiber/fiber.h"
#include "fiber/wait.h"
#include "pipe.h"

namespace {

using fiber::Fiber;


TEST(FiberTest, ATaskGoesOnWhereItSuspended)
{
    std::string steps;
    Fiber f;
    int revents = -1;
    const bool returned = f.Run([&] {
        steps += "a";
        fiber::Wait wait;
        wait.fd = 7;
        wait.events = POLLIN;
        revents = Fiber::Suspend(wait);
        steps += "b";
    });
    EXPECT_FALSE(returned);
    EXPECT_TRUE(f.Suspended());
    EXPECT_EQ(f.Waiting().fd, 7);
    EXPECT_EQ(steps, "a");
    EXPECT_EQ(Fiber::Current(), nullptr) << "back on the thread's own stack";

    EXPECT_TRUE(f.Resume(POLLIN));
    EXPECT_EQ(steps, "ab");
    EXPECT_EQ(revents, POLLIN);
    EXPECT_FALSE(f.Suspended());

    // The same fiber takes the next task.
    EXPECT_TRUE(f.Run([&] { steps += "c"; }));
    EXPECT_EQ(steps, "abc");
}

TEST(FiberTest, AWaitOutsideAFiberBlocksAsPollDoes)
{
    Pipe pipe;
    EXPECT_EQ(fiber::Ready(pipe.In(), POLLIN, 0), 0);
    const long long before = DaemonClock::MonotonicMs();
    EXPECT_EQ(fiber::Ready(pipe.In(), POLLIN, 50), 0);
    EXPECT_GE(DaemonClock::MonotonicMs() - before, 50);
    pipe.Put();
    EXPECT_EQ(fiber::Ready(pipe.In(), POLLIN, -1), POLLIN);
}

TEST(FiberTest, ACancelledFibersWaitsEndAtOnce)
{
    Pipe pipe;
    Fiber f;
    f.SetCancelled(true);
    int silent = -1;
    int ready = -1;
    EXPECT_TRUE(f.Run([&] {
        silent = fiber::Ready(pipe.In(), POLLIN, 60000);
        fiber::Pause(60000);
        pipe.Put();
        ready = fiber::Ready(pipe.In(), POLLIN, 60000);
    })) << "never suspended";
    EXPECT_EQ(silent, 0);
    EXPECT_EQ(ready, POLLIN) << "what is there is still seen";
}

} // namespace
