// A fiber runs a task to its first suspension and on from there; a wait
// outside any fiber blocks as poll() does; a cancelled fiber's waits end at
// once; a task that runs past its stack faults at once.
#include <gtest/gtest.h>

#include <alloca.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "base/daemonclock.h"
#include "fiber/fiber.h"
#include "fiber/strand.h"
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

// The lowest address of the mapping that holds addr, as the process's
// maps show it (a mapping of other permissions beside it is another line);
// 0 when none does.
std::uintptr_t MappingStart(std::uintptr_t addr)
{
    std::ifstream maps("/proc/self/maps");
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::string rest;
    while (maps >> std::hex >> start >> dash >> end && std::getline(maps, rest))
        if (start <= addr && addr < end)
            return start;
    return 0;
}

// A task goes deeper than its stack, memory right below the stack made
// writable where nothing was mapped: only a guard there stops it.
void OverflowInATask()
{
    auto strand = fiber::Strand::Make();
    strand->Post([] {
        const std::uintptr_t start = MappingStart(std::uintptr_t(__builtin_frame_address(0)));
        if (start == 0)
            return;
        const std::size_t beyond = 64 * 1024;
        ::mmap(reinterpret_cast<void*>(start - beyond), beyond, PROT_READ | PROT_WRITE,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        for (;;) {
            volatile char* below = static_cast<volatile char*>(alloca(1024));
            below[0] = 1;
            if (std::uintptr_t(below) < start - beyond / 2)
                break;
        }
    });
}

TEST(FiberDeathTest, AStackOverflowFaultsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(OverflowInATask(), "");
}

} // namespace
