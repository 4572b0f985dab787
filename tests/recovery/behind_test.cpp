// A converter served at its pace that falls seconds behind its clients'
// sets is said once (how far behind) and once when it holds them all again:
// one line each, never one a set. One at the line's pace, dragged alike,
// says neither.
//
// One Hestra (config 1), with the wire's time, the row's faults told once
// it is taken; a drag of its horizontal delay at 30 sets a second.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "drag.h"
#include "lagwatch.h"
#include "portvanerig.h"
#include "scalerdelays.h"
#include "simlog.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::WaitUntil;

const int kHestraType = 5;

struct Row {
    const char* name;
    std::vector<std::string> faults;
    // It falls kBehindMs behind under the drag.
    bool behind;
};

const Row kRows[] = {
    {"EveryAnswer800msLate", {"delay,ms=800"}, true},
    {"BusyBeforeEveryAnswer", {"busy,count=16,gap=50"}, true},
    {"AtTheLinesPace", {}, false},
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// The seconds the lines give, in order.
std::vector<int> Seconds(const std::string& log, const std::string& pattern)
{
    std::vector<int> seconds;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it)
        seconds.push_back(std::stoi((*it)[1]));
    return seconds;
}

class BehindTest : public ::testing::TestWithParam<Row> {};

TEST_P(BehindTest, FallingBehindAndCatchingUpAreSaidOnceEach)
{
    const Row& row = GetParam();
    PortvaneRig rig("tovik-behind");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("h", kHestraType, {"--wire-time", "--dump"}));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
    for (const std::string& fault : row.faults)
        ASSERT_TRUE(rig.Tell("h", "fault " + fault));
    const auto held = [&] {
        return tovik::test::DelaysOf(tovik::test::DumpAt(rig.Converter("h")->Output(), "config 0/0: ")).h;
    };
    ConverterClient delay("eParamID_GenHDelay", 6, 1);
    ASSERT_TRUE(delay.Ok());

    // Three seconds of a drag.
    int last = -1;
    tovik::test::Drag(90, [&](int i) {
        EXPECT_EQ(delay.Set(200 + i), "") << i;
        last = 200 + i;
        return true;
    });
    ASSERT_TRUE(WaitUntil([&] { return held() == last; }, CaseLeftMs())) << held() << " for " << last << "\n"
                                                                         << rig.DaemonLog();
    const std::string behind = "Config 1: the converter on " + rig.Link("h") + " is ([0-9]+) s behind its clients' "
                                                                              "sets: the config shows values it does "
                                                                              "not hold yet";
    const std::string caughtUp =
        "Config 1: the converter on " + rig.Link("h") + " is no longer behind its clients' sets \\(it was up to ([0-9]+) s "
                                                        "behind\\)";
    // Once it holds the last set, nothing waits for it: the next check
    // says so.
    if (row.behind) {
        EXPECT_TRUE(WaitUntil([&] { return Seconds(rig.DaemonLog(), caughtUp).size() == 1; }, CaseLeftMs()))
            << rig.DaemonLog();
    }

    const std::string log = rig.DaemonLog();
    const std::vector<int> fell = Seconds(log, behind);
    const std::vector<int> most = Seconds(log, caughtUp);
    ASSERT_EQ(fell.size(), row.behind ? 1u : 0u) << log;
    ASSERT_EQ(most.size(), row.behind ? 1u : 0u) << log;
    if (row.behind) {
        EXPECT_GE(fell[0], int(LagWatch::kBehindMs / 1000)) << log;
        EXPECT_GE(most[0], fell[0]) << log;
        EXPECT_LT(log.find("s behind its clients' sets:"), log.find("is no longer behind its clients' sets")) << log;
    }
    EXPECT_EQ(CountOf(log, "acknowledged changes given up"), 0) << log;
    EXPECT_EQ(CountOf(log, "(configid 1) left"), 0) << log;
}

INSTANTIATE_TEST_SUITE_P(Rows, BehindTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
