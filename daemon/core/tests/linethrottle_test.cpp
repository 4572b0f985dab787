// One line a second: the lines due sooner are held, the last of them goes
// out once the second is over with the count of those left unsaid, and a
// line due after that carries the count when none went out yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linethrottle.h"

namespace {

// At a time, a line due (O), the held one's timer (R) or the stop's flush
// (F); what the throttle answered: said now with the count left unsaid
// ("said 2"), or held or nothing to release ("-").
struct Step {
    char what;
    qint64 atMs;
    std::string answer;
};

struct ThrottleCase {
    const char* name;
    std::vector<Step> steps;
};

const ThrottleCase kCases[] = {
    {"lines a second apart all go out", {{'O', 0, "said 0"}, {'O', 1000, "said 0"}, {'O', 2500, "said 0"}}},
    {"a line within the second is held and goes out when it ends",
     {{'O', 0, "said 0"}, {'O', 10, "-"}, {'R', 999, "-"}, {'R', 1000, "said 0"}, {'R', 1001, "-"}}},
    {"of many held lines the last goes out with the count of the others",
     {{'O', 0, "said 0"}, {'O', 1, "-"}, {'O', 2, "-"}, {'O', 3, "-"}, {'R', 1000, "said 2"}}},
    {"a line due after the second carries the count of the held ones",
     {{'O', 100, "said 0"}, {'O', 200, "-"}, {'O', 300, "-"}, {'O', 1150, "said 2"}, {'R', 1200, "-"}}},
    {"a released line starts the next second",
     {{'O', 0, "said 0"}, {'O', 500, "-"}, {'R', 1000, "said 0"}, {'O', 1500, "-"}, {'R', 1999, "-"},
      {'R', 2000, "said 0"}}},
    {"nothing held, nothing to release", {{'R', 0, "-"}, {'O', 0, "said 0"}, {'R', 5000, "-"}}},
    {"a flush sends the held line at once and starts the next second then",
     {{'O', 0, "said 0"}, {'O', 10, "-"}, {'O', 15, "-"}, {'F', 20, "said 1"}, {'O', 500, "-"}, {'R', 1019, "-"},
      {'R', 1020, "said 0"}}},
    {"a flush within the second of another leaves no count behind",
     {{'O', 0, "said 0"}, {'O', 10, "-"}, {'F', 20, "said 0"}, {'O', 30, "-"}, {'F', 40, "said 0"},
      {'O', 50, "-"}, {'R', 1040, "said 0"}}},
    {"nothing held, nothing to flush", {{'F', 0, "-"}, {'O', 0, "said 0"}, {'F', 10, "-"}}},
    {"a flood gives one line a second",
     {{'O', 0, "said 0"}, {'O', 100, "-"}, {'O', 200, "-"}, {'O', 300, "-"}, {'O', 1000, "said 3"},
      {'O', 1001, "-"}, {'O', 1999, "-"}, {'O', 2000, "said 2"}, {'O', 2500, "-"}, {'R', 3000, "said 0"}}},
};

class LineThrottleTest : public ::testing::TestWithParam<ThrottleCase> {};

TEST_P(LineThrottleTest, OneLineASecondWithTheCountOfTheLinesLeftUnsaid)
{
    LineThrottle throttle;
    for (const Step& step : GetParam().steps) {
        int unsaid = -1;
        const bool said = step.what == 'O'   ? throttle.Offer(step.atMs, unsaid)
                          : step.what == 'R' ? throttle.Release(step.atMs, unsaid)
                                             : throttle.Flush(step.atMs, unsaid);
        EXPECT_EQ(said ? "said " + std::to_string(unsaid) : std::string("-"), step.answer)
            << step.what << " at " << step.atMs;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineThrottleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ThrottleCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// When the held line may go out: the rest of the second; none held, never.
TEST(LineThrottle, SaysWhenTheHeldLineMayGoOut)
{
    LineThrottle throttle;
    EXPECT_EQ(throttle.HeldForMs(0), -1);
    int unsaid = 0;
    ASSERT_TRUE(throttle.Offer(100, unsaid));
    EXPECT_EQ(throttle.HeldForMs(150), -1);
    ASSERT_FALSE(throttle.Offer(150, unsaid));
    EXPECT_EQ(throttle.HeldForMs(150), 950);
    EXPECT_EQ(throttle.HeldForMs(1099), 1);
    EXPECT_EQ(throttle.HeldForMs(1100), 0);
    EXPECT_EQ(throttle.HeldForMs(4000), 0) << "late, it may go out at once";
    ASSERT_TRUE(throttle.Release(4000, unsaid));
    EXPECT_EQ(throttle.HeldForMs(4000), -1);
}

} // namespace
