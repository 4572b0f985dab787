// Each rule the fibers and strands rely on, broken on purpose: the process
// ends with the rule's line, in every build (the optimized one included),
// never a wrong resume. A task's calls deeper than its stack fault at the
// guard page below it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <functional>
#include <memory>

#include "fiber/fiber.h"
#include "fiber/rules.h"
#include "fiber/sanitizers.h"
#include "fiber/strand.h"
#include "fiber/wait.h"
#include "pipe.h"

namespace {

using fiber::Fiber;
using fiber::Strand;

const int kForeverMs = 60000;

// A fiber whose task waits.
void Suspended(Fiber& f)
{
    f.Run([] { Fiber::Suspend(fiber::Wait()); });
}

// A strand whose task waits for line, and another strand whose task does
// what breaks the rule.
void FromAnotherTask(const std::function<void(std::shared_ptr<Strand>&)>& breaks)
{
    Pipe line;
    auto waiting = Strand::Make();
    waiting->Post([&] { fiber::Ready(line.In(), POLLIN, kForeverMs); });
    auto other = Strand::Make();
    other->Post([&] { breaks(waiting); });
}

// Each call's frame stays live across the next one.
__attribute__((noinline)) int Deeper(int depth)
{
    volatile char frame[256];
    frame[0] = char(depth);
    if (depth == 0)
        return 0;
    const int below = Deeper(depth - 1);
    return below + frame[0];
}

struct Case {
    const char* name;
    std::function<void()> breaks;
    const char* line;
};

std::string LineOf(const char* rule)
{
    return std::string("Strand rule broken: ") + rule;
}

class RulesTest : public ::testing::Test {
protected:
    // The child runs the program again up to the case: Qt's application
    // and the tests' own state are made anew there.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RulesTest, ABrokenRuleEndsTheProcessWithItsLine)
{
    const Case cases[] = {
        {"a fiber resumed from inside another fiber",
         [] {
             Fiber waiting;
             Suspended(waiting);
             Fiber outer;
             outer.Run([&] { waiting.Resume(0); });
         },
         fiber::rule::kResumedInsideFiber},
        {"a fiber run from inside another fiber",
         [] {
             Fiber inner;
             Fiber outer;
             outer.Run([&] { inner.Run([] {}); });
         },
         fiber::rule::kResumedInsideFiber},
        {"a task run in a fiber that holds one", [] {
             Fiber f;
             Suspended(f);
             f.Run([] {});
         },
         fiber::rule::kTwoTasks},
        {"a fiber resumed that does not wait",
         [] {
             Fiber f;
             f.Resume(0);
         },
         fiber::rule::kResumedNotWaiting},
        {"a finished task resumed",
         [] {
             Fiber f;
             f.Run([] {});
             f.Resume(0);
         },
         fiber::rule::kResumedNotWaiting},
        {"a wait suspended on the thread's own stack", [] { Fiber::Suspend(fiber::Wait()); },
         fiber::rule::kSuspendedOutsideTask},
        {"a fiber destroyed while its task waits",
         [] {
             Fiber f;
             Suspended(f);
         },
         fiber::rule::kFiberDestroyedWithTask},
        {"a strand let go from another strand's task while its own waits",
         [] { FromAnotherTask([](std::shared_ptr<Strand>& waiting) { waiting.reset(); }); },
         fiber::rule::kStrandDestroyedWithTask},
        {"a strand drained from another strand's task",
         [] { FromAnotherTask([](std::shared_ptr<Strand>& waiting) { waiting->Drain(); }); },
         fiber::rule::kDrainedInsideOtherTask},
        {"strands driven from a strand's task",
         [] { FromAnotherTask([](std::shared_ptr<Strand>&) { Strand::DriveUntil([] { return false; }); }); },
         fiber::rule::kDrivenInsideFiber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.breaks(), LineOf(c.line));
    }
}

TEST_F(RulesTest, ATaskDeeperThanItsStackFaultsAtTheGuardPage)
{
    // Twice as deep as the stack.
    const int depth = int(fiber::kStackSize / 256) * 2;
    const auto overflows = [depth] {
        Fiber f;
        f.Run([depth] { Deeper(depth); });
    };
#if defined(PORTVANE_FIBER_ASAN) || defined(PORTVANE_FIBER_TSAN)
    // The sanitizer takes the fault and says what it was.
    EXPECT_DEATH(overflows(), "stack-overflow");
#else
    EXPECT_EXIT(overflows(), ::testing::KilledBySignal(SIGSEGV), "");
#endif
}

TEST_F(RulesTest, WhatTheRulesAllowRunsOn)
{
    // A strand let go from outside any fiber with its task waiting: the
    // task ends first, its wait at once.
    Pipe line;
    int revents = -1;
    auto strand = Strand::Make();
    strand->Post([&] { revents = fiber::Ready(line.In(), POLLIN, kForeverMs); });
    ASSERT_FALSE(strand->Idle());
    strand.reset();
    EXPECT_EQ(revents, 0);

    // A drain from a strand's own task: nothing else can run there.
    auto own = Strand::Make();
    bool drained = false;
    own->Post([&] {
        own->Drain();
        drained = true;
    });
    EXPECT_TRUE(drained);
}

} // namespace
