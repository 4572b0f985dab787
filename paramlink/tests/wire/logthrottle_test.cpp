// A log throttle lets so many lines a second through, counts the rest and
// says the count in the first line it lets through after them; its second
// starts with the first line after a quiet spell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "childprocess.h"
#include "manualclock.h"
#include "wire/logthrottle.h"

namespace {

TEST(LogThrottleTest, SoManyLinesASecondThenTheCount)
{
    struct Step {
        long long atMs; // since the first line
        int lines;      // logged at that moment
        std::string said;
    };
    const struct {
        const char* name;
        unsigned perSecond;
        std::vector<Step> steps;
    } cases[] = {
        {"one a second",
         1,
         {{0, 3, "paramlink: x\n"},
          {999, 1, ""},
          {1000, 2, "paramlink: x (3 more since the last line)\n"},
          {2500, 1, "paramlink: x (1 more since the last line)\n"},
          {2600, 1, ""}}},
        {"three a second",
         3,
         {{0, 5, "paramlink: x\nparamlink: x\nparamlink: x\n"},
          {999, 1, ""},
          {1000, 4, "paramlink: x (3 more since the last line)\nparamlink: x\nparamlink: x\n"}}},
        {"none asked for is one", 0, {{0, 2, "paramlink: x\n"}, {1000, 1, "paramlink: x (1 more since the last line)\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storetest::ManualClock clock;
        paramlink::LogThrottle throttle(c.perSecond, clock.Clock());
        long long at = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.atMs);
            clock.Advance(step.atMs - at);
            at = step.atMs;
            testing::internal::CaptureStderr();
            for (int i = 0; i < step.lines; ++i)
                throttle.Log("x");
            EXPECT_EQ(testing::internal::GetCapturedStderr(), step.said);
        }
    }
}

TEST(LogThrottleTest, TheCountsOwnWords)
{
    storetest::ManualClock clock;
    paramlink::LogThrottle throttle(1, clock.Clock());
    testing::internal::CaptureStderr();
    throttle.Log("a", "more refused");
    throttle.Log("b", "more refused");
    clock.Advance(1000);
    throttle.Log("c", "more refused");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "paramlink: a\nparamlink: c (1 more refused)\n");
}

// The count of lines left out is said on a line of its own once their
// second is over, when no later line carried it: FlushInMs tells when that
// is due (at once when overdue, never a time in the past, which the
// server's loop would take for no time-out), Flush says it then and not
// before.
TEST(LogThrottleTest, TheCountLeftUnsaidIsDueWhenItsSecondEnds)
{
    const struct {
        long long atMs; // since the first line
        long long flushInMs;
        std::string flushed;
    } steps[] = {
        {0, 1000, ""},
        {400, 600, ""},
        {999, 1, ""},
        {1200, 0, "paramlink: 2 more since the last line\n"},
        {1500, -1, ""},
    };
    storetest::ManualClock clock;
    paramlink::LogThrottle throttle(1, clock.Clock());
    EXPECT_EQ(throttle.FlushInMs(), -1) << "nothing left unsaid";
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        throttle.Log("x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "paramlink: x\n");
    long long at = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.atMs);
        clock.Advance(step.atMs - at);
        at = step.atMs;
        EXPECT_EQ(throttle.FlushInMs(), step.flushInMs);
        testing::internal::CaptureStderr();
        throttle.Flush();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), step.flushed);
    }
}

} // namespace
