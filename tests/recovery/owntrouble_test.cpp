// A converter's trouble stays its own: a converter that gives no usable
// answer on one port never keeps a good one on another port out; one whose
// module information cannot be read once is probed again and taken; one
// that refuses its configuration writes is never taken for one that took
// them: a refusal that lasts is said at once and every set it never took
// is counted, while the converter keeps its slot; a passing one costs
// nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "boxwatch.h"
#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "deadline.h"
#include "drag.h"
#include "portvanerig.h"
#include "scalerdelays.h"
#include "simlog.h"

namespace {

using Clock = std::chrono::steady_clock;
using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::Drag;
using tovik::test::PortvaneRig;
using tovik::test::StopAsSystemdWould;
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
    ASSERT_TRUE(slot.WaitFor(kHestraAdded, CaseLeftMs(), added)) << rig.DaemonLog();
    std::printf("%s: taken %lld ms after the start\n", GetParam(), MsSince(since));
    // Its probe ends on its own time: a silent one waits for an answer
    // that may come late.
    const std::string broken = "The converter on " + rig.Link("broken") + " is left out (no usable answer";
    EXPECT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), broken) >= 1; }, CaseLeftMs())) << rig.DaemonLog();
    EXPECT_EQ(CountOf(rig.DaemonLog(), broken), 1) << rig.DaemonLog();

    // Replugged: away long enough for its wrapper to notice.
    since = Clock::now();
    ASSERT_TRUE(rig.Tell("good", "replug 1200"));
    ASSERT_TRUE(slot.WaitFor(kHestraAdded, CaseLeftMs(), added, 2)) << rig.DaemonLog();
    std::printf("%s: taken again %lld ms after the replug began\n", GetParam(), MsSince(since));

    // Unplugged, then plugged in anew.
    rig.Unplug("good");
    ASSERT_TRUE(WaitUntil([&] { return rig.Box()["eParamID_DeviceCount"] == "0"; }, CaseLeftMs())) << rig.DaemonLog();
    since = Clock::now();
    ASSERT_TRUE(rig.Plug("good", kHestraType));
    ASSERT_TRUE(slot.WaitFor(kHestraAdded, CaseLeftMs(), added, 3)) << rig.DaemonLog();
    std::printf("%s: taken %lld ms after it was plugged in\n", GetParam(), MsSince(since));

    // The broken one keeps its own pause and line, and no slot: probed
    // again after its pause (which the good one's takes need not outlast),
    // it says nothing more.
    EXPECT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "\"Fatal Connect result: -1\"") >= 2; }, CaseLeftMs()))
        << rig.DaemonLog();
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, broken), 1) << log;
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
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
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
const char kRefused[] = "the converter refuses its configuration writes";
const char kRefuses[] = " refuses its configuration writes (";
const char kAgain[] = " takes its configuration writes again";
const char kLeft[] = "\"Rozo 0 (configid 1) left\"";

struct Refusal {
    const char* name;
    const char* fault; // on the converter from the drag on
    bool lasting;
};

class RefusedWritesTest : public ::testing::TestWithParam<Refusal> {};

// A drag of the genlock delay, about 30 sets a second, while the
// converter refuses its configuration writes. A lasting refusal is said
// while the drag goes on (the sets do not put it off), the converter keeps
// its slot, every set is counted given up, each once, and its config shows
// what it holds; after clearfaults the next set reaches it and one line
// says so. A passing one costs nothing: kept, no line, and a Portvane
// started afresh reads the drag's last value from the converter.
TEST_P(RefusedWritesTest, ARefusalThatLastsIsSaidAndCountedAndTheConverterKept)
{
    const Refusal& r = GetParam();
    PortvaneRig rig("tovik-refused");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("a", kHestraType, {"--dump"}));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
    const std::string refuses = "The converter on " + rig.Link("a") + kRefuses;
    // The horizontal delay the converter's configuration memory holds.
    const auto held = [&] {
        return tovik::test::DelaysOf(tovik::test::DumpAt(rig.Converter("a")->Output(), "config 0/0: ")).h;
    };
    ConverterClient delay(kDelay);
    ASSERT_TRUE(delay.Ok());
    const int before = delay.Read();
    ASSERT_GE(before, 0);

    const size_t faulted = rig.Converter("a")->Output().size();
    ASSERT_TRUE(rig.Tell("a", std::string("fault ") + r.fault));
    int acknowledged = 0;
    int last = before;
    std::vector<int> values;
    const auto drag = [&] {
        last = 200 + acknowledged % 800;
        if (last == before)
            last += 800;
        ++acknowledged;
        values.push_back(last);
        return delay.Set(last);
    };
    // The sets the converter took while the fault was on its way: up to the
    // last whose value its memory showed (those before it folded into its
    // write or were taken before it).
    const auto takenSince = [&](size_t from) {
        const std::string output = rig.Converter("a")->Output();
        size_t taken = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            const auto shows = [&](const std::vector<int>& bytes) { return tovik::test::DelaysOf(bytes).h == values[i]; };
            if (tovik::test::FirstDumpWhere(output, from, "config 0/0: ", shows) != std::string::npos)
                taken = i + 1;
        }
        return int(taken);
    };
    // Sixty sets, and on until the line while the refusal lasts: it comes
    // whatever the sets do, only a hang outlasts the case.
    const tovik::test::Deadline caseEnd(CaseLeftMs());
    std::string refused;
    bool inTime = true;
    Drag(INT_MAX, [&](int) {
        if (acknowledged >= 60 && !(r.lasting && CountOf(rig.DaemonLog(), refuses) == 0))
            return false;
        inTime = !caseEnd.Passed();
        return inTime && (refused = drag()).empty();
    });
    ASSERT_TRUE(inTime) << acknowledged << " sets\n" << rig.DaemonLog();
    ASSERT_EQ(refused, "") << acknowledged;
    if (r.lasting) {
        // Every set acknowledged and not taken, given up once (lines of the
        // second held before go out at its end).
        const auto counted = [&] {
            int sum = 0;
            for (int count : GivenUp(rig.DaemonLog(), kRefused))
                sum += count;
            return sum;
        };
        const int notTaken = acknowledged - takenSince(faulted);
        EXPECT_GT(notTaken, 0);
        EXPECT_TRUE(WaitUntil([&] { return counted() >= notTaken; }, CaseLeftMs())) << rig.DaemonLog();
        EXPECT_EQ(counted(), notTaken) << rig.DaemonLog();
        // Its config shows what it holds, not the sets it never took.
        const int kept = held();
        EXPECT_NE(kept, last);
        EXPECT_TRUE(WaitUntil([&] { return delay.Read() == kept; }, CaseLeftMs())) << delay.Read() << " for " << kept;

        // Set on until it takes one: the sets before the fault went are
        // refused, and counted.
        ASSERT_TRUE(rig.Tell("a", "clearfaults"));
        const int setsBefore = acknowledged;
        while (held() != last) {
            ASSERT_FALSE(caseEnd.Passed()) << held() << " for " << last;
            ASSERT_EQ(drag(), "");
            WaitUntil([&] { return held() == last; }, 33);
        }
        // At most the sets before the one it took (some may have folded into
        // its write).
        EXPECT_LE(counted(), notTaken + (acknowledged - setsBefore - 1)) << rig.DaemonLog();
        EXPECT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), kAgain) == 1; }, CaseLeftMs())) << rig.DaemonLog();
        const std::string log = rig.DaemonLog();
        EXPECT_EQ(CountOf(log, refuses), 1) << log;
        EXPECT_EQ(CountOf(log, kLeft), 0) << log;
        EXPECT_EQ(CountOf(log, " is left out "), 0) << log;
        EXPECT_EQ(CountOf(log, " added with config id "), 1) << log;
        EXPECT_EQ(rig.Box()["eParamID_DeviceCount"], "1");
        return;
    }
    // The stop gives the converter what waits and its timer's rewrite.
    ASSERT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << rig.DaemonLog();
    EXPECT_EQ(CountOf(rig.DaemonLog(), kLeft), 0) << rig.DaemonLog();
    EXPECT_EQ(CountOf(rig.DaemonLog(), "acknowledged changes given up"), 0) << rig.DaemonLog();
    EXPECT_EQ(CountOf(rig.DaemonLog(), kRefuses), 0) << rig.DaemonLog();
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), " added with config id ") == 1; }, CaseLeftMs()))
        << rig.DaemonLog();
    EXPECT_TRUE(WaitUntil([&] { return delay.Read() == last; }, CaseLeftMs())) << delay.Read() << " for " << last;
    EXPECT_EQ(held(), last);
}

const Refusal kRefusals[] = {
    {"ErrorStatusLasting", "error,code=0x8b", true},
    {"GarbageLasting", "garbage,code=0x8b", true},
    {"NoAnswerLasting", "silence,code=0x8b", true},
    {"NoAnswerToAChunkLasting", "silence,code=0x88", true},
    {"ErrorStatusPassing", "error,code=0x8b,times=1", false},
};

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedWritesTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A converter that refuses every configuration write from the start, no
// client touching it: the write after its take is refused, then its
// rewrite; one line says so, and the converter stays in its slot, polled,
// without another line.
TEST(RefusedWritesIdleTest, OneLineThenQuiet)
{
    PortvaneRig rig("tovik-refusedidle");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("a", kHestraType, {"-v", "--fault", "error,code=0x8b"}));
    ASSERT_TRUE(rig.StartDaemon());
    const std::string refuses = "The converter on " + rig.Link("a") + kRefuses;
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), refuses) == 1; }, CaseLeftMs())) << rig.DaemonLog();
    // Ten more status polls (0x9E, two reads each) and nothing more said.
    const auto statusReads = [&] {
        int reads = 0;
        for (const tovik::test::SimCommand& c : tovik::test::SimCommands(rig.Converter("a")->Output()))
            reads += c.code == 0x9E;
        return reads;
    };
    const int readsThen = statusReads();
    ASSERT_TRUE(WaitUntil([&] { return statusReads() >= readsThen + 20; }, CaseLeftMs()));
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, refuses), 1) << log;
    EXPECT_EQ(CountOf(log, "acknowledged changes given up"), 0) << log;
    EXPECT_EQ(CountOf(log, kLeft), 0) << log;
    EXPECT_EQ(CountOf(log, " added with config id "), 1) << log;
    EXPECT_EQ(rig.Box()["eParamID_DeviceCount"], "1");
}

} // namespace
