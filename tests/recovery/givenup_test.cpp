// Changes a client had acknowledged that Portvane gives up are never lost
// without a line: it names the config, counts the sets and says why, for a
// stop while a scaler's configuration cannot be read, a converter unplugged
// while changes wait for such a read, and a converter that falls silent
// during a drag.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "drag.h"
#include "portvanerig.h"
#include "scalerdelays.h"
#include "simlog.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::Drag;
using tovik::test::PortvaneRig;
using tovik::test::StopAsSystemdWould;
using tovik::test::WaitUntil;

const int kHestraType = 5;
const char kDelay[] = "eParamID_GenHDelay";
const char kLeft[] = "\"Rozo 0 (configid 1) left\"";

// The counts of the log's lines that give changes of config 1 up for why.
std::vector<int> GivenUp(const std::string& log, const std::string& why)
{
    return tovik::test::GivenUpCounts(log, 1, why);
}

// The configuration reads the converter refused: its verbose lines
// "#i +ms 0x8c: ... -> 8C .. .. SS ..." whose answer's status byte SS is
// not 0.
int RefusedConfigReads(const std::string& simOutput)
{
    const std::regex line("0x8c:[^\n]*-> [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} ([0-9A-F]{2})");
    int refused = 0;
    for (std::sregex_iterator it(simOutput.begin(), simOutput.end(), line), end; it != end; ++it)
        refused += (*it)[1] != "00";
    return refused;
}

// A Hestra taken and running, then refusing its configuration reads: one
// set makes the wrapper reread, which is refused, and from then on the
// wrapper takes no changes. Then kWaiting sets, which wait.
const int kWaiting = 20;

void SetsWaitForAnUnreadableConfiguration(PortvaneRig& rig)
{
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("a", kHestraType, {"-v"}));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
    tovik::test::ChildProcess* converter = rig.Converter("a");
    ConverterClient delay(kDelay);
    ASSERT_TRUE(delay.Ok());
    ASSERT_TRUE(rig.Tell("a", "fault error,code=0x8c"));
    ASSERT_EQ(delay.Set(11), "");
    // The configuration timer's reread, refused.
    ASSERT_TRUE(WaitUntil([&] { return RefusedConfigReads(converter->Output()) > 0; }, CaseLeftMs()))
        << converter->Output();
    for (int i = 0; i < kWaiting; ++i)
        ASSERT_EQ(delay.Set(100 + i), "");
}

TEST(GivenUpTest, AStopWhileTheConfigurationCannotBeReadCountsWhatWaited)
{
    PortvaneRig rig("tovik-givenup-stop");
    ASSERT_NO_FATAL_FAILURE(SetsWaitForAnUnreadableConfiguration(rig));
    ASSERT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << rig.DaemonLog();
    const std::vector<int> counts =
        GivenUp(rig.DaemonLog(), "Portvane stopped while the converter's configuration could not be read");
    ASSERT_EQ(counts.size(), 1u) << rig.DaemonLog();
    // The set that led to the reread may have waited for it too.
    EXPECT_GE(counts[0], kWaiting);
    EXPECT_LE(counts[0], kWaiting + 1);
}

// An unplug between commands, and one while a command waits for its
// answer (the read is cut short at once: no time-out, still a loss).
class GivenUpUnplugTest : public ::testing::TestWithParam<bool> {};

TEST_P(GivenUpUnplugTest, AConverterUnpluggedWhileChangesWaitCountsThem)
{
    PortvaneRig rig("tovik-givenup-unplug");
    ASSERT_NO_FATAL_FAILURE(SetsWaitForAnUnreadableConfiguration(rig));
    if (GetParam())
        ASSERT_TRUE(rig.Tell("a", "fault unplug"));
    else
        rig.Unplug("a");
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), kLeft) == 1; }, CaseLeftMs())) << rig.DaemonLog();
    const std::string why = "the converter was lost (unplugged, or its link failed)";
    ASSERT_TRUE(WaitUntil([&] { return !GivenUp(rig.DaemonLog(), why).empty(); }, CaseLeftMs())) << rig.DaemonLog();
    const std::vector<int> counts = GivenUp(rig.DaemonLog(), why);
    ASSERT_EQ(counts.size(), 1u) << rig.DaemonLog();
    EXPECT_GE(counts[0], kWaiting);
    EXPECT_LE(counts[0], kWaiting + 1);
    EXPECT_TRUE(rig.Daemon().Running());
}

INSTANTIATE_TEST_SUITE_P(When, GivenUpUnplugTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "DuringACommand" : "BetweenCommands";
                         });

// A drag of the genlock delay; the converter falls silent during it and is
// let go after its time-outs. The sets acknowledged meanwhile never reached
// it: a line counts them, at most as many as were acknowledged in the drag.
TEST(GivenUpTest, AConverterSilentDuringADragCountsWhatNeverReachedIt)
{
    PortvaneRig rig("tovik-givenup-silent");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("a", kHestraType));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
    ConverterClient delay(kDelay);
    ASSERT_TRUE(delay.Ok());

    int acknowledged = 0;
    int afterSilence = 0;
    bool silent = false;
    bool told = true;
    // Until the slot refuses: the converter was let go.
    Drag(100000, [&](int i) {
        if (i == 20) {
            told = silent = rig.Tell("a", "fault silence");
            if (!told)
                return false;
        }
        if (!delay.Set(200 + i % 500).empty())
            return false;
        ++acknowledged;
        afterSilence += silent;
        return true;
    });
    ASSERT_TRUE(told);
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), kLeft) == 1; }, CaseLeftMs())) << rig.DaemonLog();
    ASSERT_GE(afterSilence, 1);
    const std::string why = "the converter stopped answering and was let go";
    ASSERT_TRUE(WaitUntil([&] { return !GivenUp(rig.DaemonLog(), why).empty(); }, CaseLeftMs())) << rig.DaemonLog();
    // On a slow machine sets may still be handed over a second after the
    // first line: a second line counts those.
    ASSERT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << rig.DaemonLog();
    const std::vector<int> counts = GivenUp(rig.DaemonLog(), why);
    int givenUp = 0;
    for (int count : counts)
        givenUp += count;
    EXPECT_GE(givenUp, 1) << rig.DaemonLog();
    EXPECT_LE(givenUp, acknowledged) << rig.DaemonLog();
}

// A drag of the genlock delay at the wire's speed; the converter is
// unplugged at a configuration write, or falls silent from its next
// command on, a write or a status read. Every set acknowledged after the
// last value the converter took is counted, and no other: those handed to
// the wrapper whose write it never took and those still waiting.
struct LostAtAWrite {
    const char* name;
    const char* fault;
    const char* why;
    bool silent;
};

class GivenUpAtAWriteTest : public ::testing::TestWithParam<LostAtAWrite> {};

TEST_P(GivenUpAtAWriteTest, EverySetAcknowledgedAfterTheLastOneTakenIsCounted)
{
    const LostAtAWrite& c = GetParam();
    PortvaneRig rig("tovik-givenup-write");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("a", kHestraType, {"--wire-time", "--dump"}));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
    ConverterClient delay(kDelay);
    ASSERT_TRUE(delay.Ok());
    const int before = delay.Read();
    std::vector<int> acknowledged;
    bool told = true;
    // Until the slot refuses (the converter was let go), 60 s at most.
    Drag(1800, [&](int i) {
        if (i == 15 && !(told = rig.Tell("a", std::string("fault ") + c.fault)))
            return false;
        const int value = (200 + i) == before ? 3300 : 200 + i;
        if (!delay.Set(value).empty())
            return false;
        acknowledged.push_back(value);
        return true;
    });
    ASSERT_TRUE(told);
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), kLeft) == 1; }, CaseLeftMs())) << rig.DaemonLog();
    // The delays the converter's memory held, as its dump lines show them.
    const std::string output = rig.Converter("a")->Output();
    std::vector<int> held;
    for (size_t at = output.find("config 0/0: "); at != std::string::npos; at = output.find("config 0/0: ", at + 1)) {
        const int h = tovik::test::DelaysOf(tovik::test::DumpAt(output, "config 0/0: ", at)).h;
        if (held.empty() || held.back() != h)
            held.push_back(h);
    }
    ASSERT_FALSE(held.empty()) << output;
    // The sets acknowledged after the one the converter held, all of them
    // when it held none of the drag's.
    const auto after = [&](int value) {
        for (size_t i = 0; i < acknowledged.size(); ++i)
            if (acknowledged[i] == value)
                return int(acknowledged.size() - i - 1);
        return int(acknowledged.size());
    };
    const int lost = after(held.back());
    // A silent converter takes the write it never answers: the sets that
    // write carried reached it, which Portvane cannot know; the count may
    // take them for lost, and no more.
    const int mayBeLost = c.silent && held.size() > 1 ? after(held[held.size() - 2]) : lost;
    ASSERT_TRUE(WaitUntil([&] { return !GivenUp(rig.DaemonLog(), c.why).empty(); }, CaseLeftMs())) << rig.DaemonLog();
    // A line held by its second goes out at the stop.
    ASSERT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << rig.DaemonLog();
    int counted = 0;
    for (int count : GivenUp(rig.DaemonLog(), c.why))
        counted += count;
    EXPECT_GE(counted, lost) << acknowledged.size() << " acknowledged, the converter holds " << held.back() << "\n"
                             << rig.DaemonLog();
    EXPECT_LE(counted, mayBeLost) << acknowledged.size() << " acknowledged, the converter holds " << held.back()
                                  << "\n"
                                  << rig.DaemonLog();
}

const LostAtAWrite kLostAtAWrite[] = {
    {"Unplugged", "unplug,code=0x8b", "the converter was lost (unplugged, or its link failed)", false},
    {"SilentFromTheNextCommandOn", "silence", "the converter stopped answering and was let go", true},
};

INSTANTIATE_TEST_SUITE_P(When, GivenUpAtAWriteTest, ::testing::ValuesIn(kLostAtAWrite),
                         [](const ::testing::TestParamInfo<LostAtAWrite>& info) { return info.param.name; });

// 200 region actions while the configuration cannot be read: 64 wait, the
// 136 dropped are said as they are dropped, and what waited is counted
// when the converter goes (a stop, or an unplug).
class GivenUpActionsTest : public ::testing::TestWithParam<bool> {};

TEST_P(GivenUpActionsTest, ActionsDroppedAndThoseThatWaitedAreAllCounted)
{
    const bool stop = GetParam();
    PortvaneRig rig("tovik-givenup-actions");
    ASSERT_NO_FATAL_FAILURE(SetsWaitForAnUnreadableConfiguration(rig));
    const int kActions = 200;
    const int kKept = 64;
    {
        ConverterClient action("eParamID_RoiAction");
        ASSERT_TRUE(action.Ok());
        // Two actions in turn: each a write of its own.
        for (int i = 0; i < kActions; ++i)
            ASSERT_EQ(action.Set(1 + i % 2), "");
    }
    const std::string dropped = "more than 64 actions waited, the oldest were dropped";
    // Said while the converter still runs, before anything is handed over.
    const auto droppedSaid = [&] {
        int sum = 0;
        for (int count : GivenUp(rig.DaemonLog(), dropped))
            sum += count;
        return sum;
    };
    ASSERT_TRUE(WaitUntil([&] { return droppedSaid() == kActions - kKept; }, CaseLeftMs())) << rig.DaemonLog();
    std::string why;
    if (stop) {
        ASSERT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << rig.DaemonLog();
        why = "Portvane stopped while the converter's configuration could not be read";
    } else {
        rig.Unplug("a");
        why = "the converter was lost (unplugged, or its link failed)";
        ASSERT_TRUE(WaitUntil([&] { return !GivenUp(rig.DaemonLog(), why).empty(); }, CaseLeftMs())) << rig.DaemonLog();
    }
    const std::vector<int> counts = GivenUp(rig.DaemonLog(), why);
    ASSERT_EQ(counts.size(), 1u) << rig.DaemonLog();
    // The waiting delays and the actions kept; the set that led to the
    // reread may have waited for it too.
    EXPECT_GE(counts[0], kWaiting + kKept);
    EXPECT_LE(counts[0], kWaiting + kKept + 1);
    EXPECT_EQ(droppedSaid(), kActions - kKept);
}

INSTANTIATE_TEST_SUITE_P(When, GivenUpActionsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Stop" : "Unplug"; });

} // namespace
