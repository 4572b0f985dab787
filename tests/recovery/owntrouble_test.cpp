// A converter's trouble stays its own: a converter that gives no usable
// answer on one port never keeps a good one on another port out; one whose
// module information cannot be read once is probed again and taken; one
// that refuses its configuration writes is never taken for one that took
// them: a refusal that lasts lets it go with a line that counts the sets it
// never took, a passing one costs nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "boxwatch.h"
#include "childprocess.h"
#include "converterclient.h"
#include "portvanerig.h"
#include "scalerdelays.h"
#include "simlog.h"

namespace {

using Clock = std::chrono::steady_clock;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::StoreValues;
using tovik::test::WaitUntil;

const int kHestraType = 5;
const char kHestraAdded[] = "eParamID_Device_1_Type=6";

long long MsSince(Clock::time_point start)
{
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The broken converter answers every command with garbage, or not at all.
class BrokenBesideGoodTest : public ::testing::TestWithParam<const char*> {};

// The broken one is first in the list of ports. The good Hestra is taken
// at the start, then when it comes back from a replug, and when it is
// plugged in anew; each time in the search that finds it, however often
// the broken one is probed meanwhile.
TEST_P(BrokenBesideGoodTest, TheGoodOneGetsItsSlotInTheSearchThatFindsIt)
{
    PortvaneRig rig("tovik-broken");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("broken", kHestraType, {"--fault", GetParam()}));
    ASSERT_TRUE(rig.Plug("good", kHestraType));
    BoxWatch slot({1});
    ASSERT_TRUE(slot.Ok());
    Clock::time_point since = Clock::now();
    ASSERT_TRUE(rig.StartDaemon());
    Clock::time_point added;
    ASSERT_TRUE(slot.WaitFor(kHestraAdded, 30000, added)) << rig.DaemonLog();
    std::printf("%s: taken %lld ms after the start\n", GetParam(), MsSince(since));
    const std::string broken = "The converter on " + rig.Link("broken") + " is left out (no usable answer";
    EXPECT_EQ(CountOf(rig.DaemonLog(), broken), 1) << rig.DaemonLog();

    // Replugged: away long enough for its wrapper to notice.
    since = Clock::now();
    ASSERT_TRUE(rig.Tell("good", "replug 1200"));
    ASSERT_TRUE(slot.WaitFor(kHestraAdded, 30000, added, 2)) << rig.DaemonLog();
    std::printf("%s: taken again %lld ms after the replug began\n", GetParam(), MsSince(since));

    // Unplugged, then plugged in anew.
    rig.Unplug("good");
    ASSERT_TRUE(WaitUntil([&] { return rig.Box()["eParamID_DeviceCount"] == "0"; }, 30000)) << rig.DaemonLog();
    since = Clock::now();
    ASSERT_TRUE(rig.Plug("good", kHestraType));
    ASSERT_TRUE(slot.WaitFor(kHestraAdded, 30000, added, 3)) << rig.DaemonLog();
    std::printf("%s: taken %lld ms after it was plugged in\n", GetParam(), MsSince(since));

    // The broken one keeps its own pause and line, and no slot.
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, broken), 1) << log;
    EXPECT_GE(CountOf(log, "\"Fatal Connect result: -1\""), 2) << log;
    EXPECT_EQ(rig.Box()["eParamID_DeviceCount"], "1");
    EXPECT_TRUE(rig.Daemon().Running());
}

INSTANTIATE_TEST_SUITE_P(Answer, BrokenBesideGoodTest, ::testing::Values("garbage", "silence"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// A Hestra whose first module-information read goes unanswered (a
// converter still booting, a busy link) is probed again after the first
// pause and taken.
TEST(ModuleInfoTest, AFirstReadThatFailsIsProbedAgainAndTaken)
{
    PortvaneRig rig("tovik-moduleinfo");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("hestra", kHestraType, {"--fault", "silence,code=0x81,times=1"}));
    ASSERT_TRUE(rig.StartDaemon());
    const std::string link = rig.Link("hestra");
    ASSERT_TRUE(rig.WaitForDeviceCount(1, 30000)) << rig.DaemonLog();
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, "\"Non-Fatal Connect result: -6\""), 1) << log;
    EXPECT_EQ(CountOf(log, "The converter on " + link +
                               " is left out (no module information: result -6); probing it again in 2 s"),
              1)
        << log;
    EXPECT_EQ(CountOf(log, "The converter on " + link + " is taken again at its first probe"), 1) << log;
    EXPECT_EQ(CountOf(log, "its model has no wrapper"), 0) << log;
    EXPECT_EQ(rig.Box()["eParamID_Device_1_CxnStatus"], "0");
}

// The counts of the log's lines that give changes of config 1 up for why.
std::vector<int> GivenUp(const std::string& log, const std::string& why)
{
    return tovik::test::GivenUpCounts(log, 1, why);
}

const char kDelay[] = "eParamID_GenHDelay";
const char kRefused[] = "the converter refused its configuration writes and was let go";
const char kLeft[] = "\"Rozo 0 (configid 1) left\"";

struct Refusal {
    const char* name;
    const char* fault; // on the converter from the drag on
    bool lasting;
};

class RefusedWritesTest : public ::testing::TestWithParam<Refusal> {};

// A drag of the genlock delay, about 30 sets a second for two seconds,
// while the converter refuses its configuration writes. A lasting refusal
// lets the converter go once the drag is over: one line counts the sets,
// at most as many as were acknowledged; it is taken again, and its config
// shows what it holds. A passing one costs nothing: kept, no line, and a
// Portvane started afresh reads the drag's last value from the converter.
TEST_P(RefusedWritesTest, ARefusalThatLastsLetsTheConverterGoAndCountsTheSets)
{
    const Refusal& r = GetParam();
    PortvaneRig rig("tovik-refused");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("a", kHestraType, {"--dump"}));
    BoxWatch slot({1});
    ASSERT_TRUE(slot.Ok());
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, 30000)) << rig.DaemonLog();
    // The horizontal delay the converter's configuration memory holds.
    const auto held = [&] {
        return tovik::test::DelaysOf(tovik::test::DumpAt(rig.Converter("a")->Output(), "config 0/0: ")).h;
    };
    ConverterClient delay(kDelay);
    ASSERT_TRUE(delay.Ok());
    const int before = delay.Read();
    ASSERT_GE(before, 0);

    ASSERT_TRUE(rig.Tell("a", std::string("fault ") + r.fault));
    int acknowledged = 0;
    int last = before;
    for (int i = 0; i < 60; ++i) {
        last = 200 + i;
        if (last == before)
            last += 100;
        ASSERT_EQ(delay.Set(last), "") << i;
        ++acknowledged;
        ::usleep(33000);
    }
    if (r.lasting) {
        ASSERT_TRUE(WaitUntil([&] { return !GivenUp(rig.DaemonLog(), kRefused).empty(); }, 30000))
            << rig.DaemonLog();
        EXPECT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), kLeft) == 1; }, 30000)) << rig.DaemonLog();
        const std::vector<int> counts = GivenUp(rig.DaemonLog(), kRefused);
        ASSERT_EQ(counts.size(), 1u) << rig.DaemonLog();
        EXPECT_GE(counts[0], 1);
        EXPECT_LE(counts[0], acknowledged);
        // Probed again like any converter let go, and taken: its config
        // shows what it holds, not the sets it never took (the first may
        // have come before the fault).
        const int kept = held();
        EXPECT_NE(kept, last);
        ASSERT_TRUE(rig.Tell("a", "clearfaults"));
        Clock::time_point added;
        ASSERT_TRUE(slot.WaitFor(kHestraAdded, 30000, added, 2)) << rig.DaemonLog();
        EXPECT_TRUE(WaitUntil([&] { return delay.Read() == kept; }, 30000)) << delay.Read() << " for " << kept;
        return;
    }
    // The stop gives the converter what waits and its timer's rewrite.
    ASSERT_EQ(rig.Daemon().Stop(SIGTERM, 30000), 0) << rig.DaemonLog();
    EXPECT_EQ(CountOf(rig.DaemonLog(), kLeft), 0) << rig.DaemonLog();
    EXPECT_EQ(CountOf(rig.DaemonLog(), "acknowledged changes given up"), 0) << rig.DaemonLog();
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), " added with config id ") == 1; }, 30000))
        << rig.DaemonLog();
    EXPECT_TRUE(WaitUntil([&] { return delay.Read() == last; }, 30000)) << delay.Read() << " for " << last;
    EXPECT_EQ(held(), last);
}

const Refusal kRefusals[] = {
    {"ErrorStatusLasting", "error,code=0x8b", true},
    {"GarbageLasting", "garbage,code=0x8b", true},
    {"NoAnswerToAChunkLasting", "silence,code=0x88", true},
    {"ErrorStatusPassing", "error,code=0x8b,times=1", false},
};

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedWritesTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

} // namespace
