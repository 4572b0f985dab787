// A converter that keeps answering busy holds only itself: while one
// answers a status read, its configuration writes or its module-information
// read busy for half a minute, the other converter's sets reach it (also
// at a stop), a converter plugged meanwhile has its slot, and a good
// converter on another port is taken.
// The busy one is let go with a line that names it, and taken again soon
// after its last busy answer, however long it was busy: a busy answer is a
// sign of life, and its probes meanwhile cost the others nothing.
//
// The simulator logs a command when it starts to answer it, and answers
// one at a time: while its busy answer lasts it logs no further command.
// Each converter is found by its serial number, as a script finds it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "boxwatch.h"
#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "drag.h"
#include "portvanerig.h"
#include "probeschedule.h"
#include "protocol/ccommprotocol.h"
#include "scalerdelays.h"
#include "simlog.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::Drag;
using tovik::test::PortvaneRig;
using tovik::test::SlotLeftLine;
using tovik::test::StopAsSystemdWould;
using tovik::test::WaitUntil;

const int kHestraType = 5;
const int kPendroType = 18;
const char kPendroModel[] = "19";

// Busy answers every 50 ms for 30 s.
const char kBusyAnswers[] = "count=600,gap=50";

// True once the simulator logged a command answered with the busy header
// (the answer code, then length 4 and status 2) and another after it: the
// busy answer is over.
bool BusyAnswerOver(const std::string& output, const std::string& busyHeader, bool& seen)
{
    const size_t busy = output.find("-> " + busyHeader);
    seen = busy != std::string::npos;
    return seen && output.find("\n#", busy) != std::string::npos;
}

std::string BusyLine(const std::string& link, const std::string& command)
{
    return "The converter on " + link + " answered " + command + " busy for more than " +
           std::to_string(CCommProtocol::kBusyBoundMs) + " ms; taken as not answering";
}

// A converter whose busy answers ended is taken again by the probe under
// way then, or by the next one after the first pause: on its own clock, the
// probe that takes it begins before the second pause would have ended (a
// pause that grew waits that long at least). Its identification and
// bring-up after that are the box's work, which nothing bounds.
const long long kBackMs = ProbeSchedule::PauseAfter(2);

// On the simulator's clock, from the first command it took after the busy
// answer (a probe's, sent while the answer lasted) to the identification
// that began the take that served it again (status reads followed before
// another identification); -1 before that take.
long long TakenAgainAfterBusyMs(const std::string& output, const std::string& busyHeader)
{
    const int kIdentify = 0x80;
    const int kStatusRead = 0x9E;
    const size_t busy = output.find("-> " + busyHeader);
    if (busy == std::string::npos)
        return -1;
    const std::vector<tovik::test::SimCommand> commands = tovik::test::SimCommands(output);
    // The busy command is the last one that began before its answer.
    const size_t after = tovik::test::SimCommands(output.substr(0, busy)).size();
    long long probe = -1;
    for (size_t i = after; i < commands.size(); ++i) {
        if (commands[i].code == kIdentify)
            probe = commands[i].atMs;
        else if (commands[i].code == kStatusRead && probe >= 0)
            return probe - commands[after].atMs;
    }
    return -1;
}

bool HasSlotOf(const std::map<std::string, std::string>& box, const std::string& model)
{
    for (int slot = 1; slot <= 4; ++slot) {
        const auto type = box.find("eParamID_Device_" + std::to_string(slot) + "_Type");
        if (type != box.end() && type->second == model)
            return true;
    }
    return false;
}

// The good Hestra (config 1) is dragged and a Pendro plugged in again
// while the other Hestra answers one status read busy.
TEST(BusyConverterTest, AStatusReadAnsweredBusyHoldsOnlyItsConverter)
{
    PortvaneRig rig("tovik-busy");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("good", kHestraType, {"--dump"}));
    ASSERT_TRUE(rig.Plug("busy", kHestraType, {"-v"}));
    // The Pendro's port is one the daemon watches; it is plugged in again
    // while the busy answer lasts.
    ASSERT_TRUE(rig.Plug("pendro", kPendroType));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(3, CaseLeftMs())) << rig.DaemonLog();
    rig.Unplug("pendro");
    ASSERT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();
    const int goodSlot = rig.SlotOf("good"), busySlot = rig.SlotOf("busy");
    ASSERT_GT(goodSlot, 0);
    ASSERT_GT(busySlot, 0);
    const auto held = [&] {
        return tovik::test::DelaysOf(tovik::test::DumpAt(rig.Converter("good")->Output(), "config 0/0: ")).h;
    };
    const auto over = [&](bool& seen) { return BusyAnswerOver(rig.Converter("busy")->Output(), "DE 00 04 02", seen); };
    ConverterClient delay("eParamID_GenHDelay", 6, goodSlot);
    ASSERT_TRUE(delay.Ok());
    const int before = delay.Read();
    ASSERT_GE(before, 0);

    const std::string link = rig.Link("busy");
    const std::string takenAgain = "The converter on " + link + " is taken again";
    const int takenBefore = CountOf(rig.DaemonLog(), takenAgain);
    ASSERT_TRUE(rig.Tell("busy", std::string("fault busy,code=0x9e,times=1,") + kBusyAnswers));
    bool seen = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            over(seen);
            return seen;
        },
        CaseLeftMs())) << rig.Converter("busy")->Output();

    // A drag of about 30 sets a second for two seconds, and a Pendro.
    int last = before;
    std::string refused;
    Drag(60, [&](int i) {
        last = 200 + i;
        if (last == before)
            last += 100;
        refused = delay.Set(last);
        return refused.empty();
    });
    ASSERT_EQ(refused, "") << last;
    ASSERT_TRUE(rig.Plug("pendro", kPendroType));
    EXPECT_TRUE(WaitUntil([&] { return held() == last; }, CaseLeftMs())) << held() << " for " << last;
    EXPECT_TRUE(WaitUntil([&] { return HasSlotOf(rig.Box(), kPendroModel); }, CaseLeftMs())) << rig.DaemonLog();
    EXPECT_FALSE(over(seen)) << "only once the busy answer was over";

    // Let go with its line once its busy answers outlast the bound, and
    // taken again once it answers.
    EXPECT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), SlotLeftLine(busySlot)) == 1; }, CaseLeftMs()))
        << rig.DaemonLog();
    EXPECT_EQ(CountOf(rig.DaemonLog(), BusyLine(link, "kReadDeviceDataImmediateCmd")), 1) << rig.DaemonLog();
    EXPECT_EQ(CountOf(rig.DaemonLog(), SlotLeftLine(goodSlot)), 0) << rig.DaemonLog();
    // Taken again once its busy answer is over, probed meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return over(seen); }, CaseLeftMs())) << rig.Converter("busy")->Output();
    EXPECT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), takenAgain) > takenBefore; }, CaseLeftMs()))
        << rig.DaemonLog();
    const long long back = TakenAgainAfterBusyMs(rig.Converter("busy")->Output(), "DE 00 04 02");
    EXPECT_GE(back, 0) << rig.Converter("busy")->Output();
    EXPECT_LT(back, kBackMs) << rig.Converter("busy")->Output();
    EXPECT_TRUE(rig.WaitForDeviceCount(3, CaseLeftMs())) << rig.DaemonLog();
    EXPECT_EQ(CountOf(rig.DaemonLog(), "acknowledged changes given up"), 0) << rig.DaemonLog();
    EXPECT_EQ(held(), last);
    EXPECT_TRUE(rig.Daemon().Running());
}

// Both Hestras are dragged while the second answers its configuration
// writes busy, then the daemon is stopped: the good one's sets reach it,
// none is given up, and the busy one's are counted as its own.
TEST(BusyConverterTest, WritesAnsweredBusyCostTheOtherNothingAtTheStop)
{
    PortvaneRig rig("tovik-busywrites");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("good", kHestraType, {"--dump"}));
    ASSERT_TRUE(rig.Plug("busy", kHestraType));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();
    const auto held = [&] {
        return tovik::test::DelaysOf(tovik::test::DumpAt(rig.Converter("good")->Output(), "config 0/0: ")).h;
    };
    const int goodSlot = rig.SlotOf("good"), busySlot = rig.SlotOf("busy");
    ConverterClient good("eParamID_GenHDelay", 6, goodSlot);
    ConverterClient busy("eParamID_GenHDelay", 6, busySlot);
    ASSERT_TRUE(good.Ok());
    ASSERT_TRUE(busy.Ok());
    const int before = good.Read();
    ASSERT_GE(before, 0);

    ASSERT_TRUE(rig.Tell("busy", std::string("fault busy,code=0x8b,") + kBusyAnswers));
    int last = before;
    std::string refused;
    Drag(60, [&](int i) {
        last = 200 + i;
        if (last == before)
            last += 100;
        refused = good.Set(last);
        if (!refused.empty())
            return false;
        // Refused once the busy one is let go: its config is gone.
        busy.Set(300 + i);
        return true;
    });
    ASSERT_EQ(refused, "") << last;
    ASSERT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << rig.DaemonLog();
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, "\"Config " + std::to_string(goodSlot) + ": "), 0) << log;
    EXPECT_GE(CountOf(log, "\"Config " + std::to_string(busySlot) + ": "), 1) << log;
    EXPECT_EQ(CountOf(log, BusyLine(rig.Link("busy"), "kWriteConfigDataCmd")), 1) << log;
    EXPECT_EQ(held(), last);
}

// The busy converter is first in the list of ports; every module
// information read it gets is answered busy: its identification is let go
// at the busy bound, and the good one on the next port takes slot 1, long
// before the busy answers end.
TEST(BusyConverterTest, AModuleInfoReadAnsweredBusyKeepsNoOtherPortOut)
{
    PortvaneRig rig("tovik-busyinfo");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("busy", kHestraType, {"-v", "--fault", std::string("busy,code=0x81,") + kBusyAnswers}));
    ASSERT_TRUE(rig.Plug("good", kHestraType));
    BoxWatch slot({1});
    ASSERT_TRUE(slot.Ok());
    ASSERT_TRUE(rig.StartDaemon());
    std::chrono::steady_clock::time_point added;
    EXPECT_TRUE(slot.WaitFor("eParamID_Device_1_Type=6", CaseLeftMs(), added)) << rig.DaemonLog();
    bool seen = false;
    EXPECT_FALSE(BusyAnswerOver(rig.Converter("busy")->Output(), "C1 00 04 02", seen))
        << "only once the busy answer was over";
    EXPECT_TRUE(seen) << rig.Converter("busy")->Output();
    EXPECT_TRUE(WaitUntil(
        [&] { return CountOf(rig.DaemonLog(), BusyLine(rig.Link("busy"), "kReadModuleInfoCmd")) >= 1; }, CaseLeftMs()))
        << rig.DaemonLog();
    EXPECT_EQ(rig.Box()["eParamID_DeviceCount"], "1");
    EXPECT_TRUE(rig.Daemon().Running());
}

// A converter busy on one status read for as long as the row says is let
// go once, with its line and its cause (never "unplugged, or its link
// failed"), probed meanwhile (each probe reading the busy answers of the
// read it is still busy with), quietly (what its probes repeat is said at
// debug level, not as warnings), and back in its slot, the take that
// brings it back begun within kBackMs of its last busy answer.
class BusyForLongTest : public ::testing::TestWithParam<int> {};

TEST_P(BusyForLongTest, AConverterBusyForLongIsServedAgainSoonAfterItsLastBusyAnswer)
{
    const int busyMs = GetParam();
    PortvaneRig rig("tovik-busylong");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("good", kHestraType));
    ASSERT_TRUE(rig.Plug("busy", kHestraType, {"-v"}));
    ASSERT_TRUE(rig.StartDaemon(std::string(), true));
    ASSERT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();
    const int goodSlot = rig.SlotOf("good"), busySlot = rig.SlotOf("busy");
    const std::string link = rig.Link("busy");
    const std::string takenAgain = "The converter on " + link + " is taken again";
    // What a loaded machine may have said at the start (a probe left out
    // and taken again) is not the fault's.
    const size_t from = rig.DaemonLog().size();
    const auto since = [&] { return rig.DaemonLog().substr(from); };
    const auto over = [&](bool& seen) { return BusyAnswerOver(rig.Converter("busy")->Output(), "DE 00 04 02", seen); };
    ASSERT_TRUE(rig.Tell("busy", "fault busy,code=0x9e,times=1,gap=50,count=" + std::to_string(busyMs / 50)));
    bool seen = false;
    ASSERT_TRUE(WaitUntil([&] { return !over(seen) && seen; }, CaseLeftMs())) << rig.Converter("busy")->Output();
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), SlotLeftLine(busySlot)) == 1; }, CaseLeftMs()))
        << rig.DaemonLog();

    ASSERT_TRUE(WaitUntil([&] { return over(seen); }, CaseLeftMs())) << rig.Converter("busy")->Output();
    ASSERT_TRUE(WaitUntil([&] { return CountOf(since(), takenAgain) == 1; }, CaseLeftMs())) << rig.DaemonLog();
    const long long back = TakenAgainAfterBusyMs(rig.Converter("busy")->Output(), "DE 00 04 02");
    std::printf("its take began %lld ms after its last busy answer, on its clock\n", back);
    EXPECT_GE(back, 0) << rig.Converter("busy")->Output();
    EXPECT_LT(back, kBackMs) << rig.Converter("busy")->Output();
    EXPECT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();

    const std::string log = since();
    EXPECT_EQ(CountOf(log, BusyLine(link, "kReadDeviceDataImmediateCmd")), 1) << log;
    EXPECT_EQ(CountOf(log, "The converter on " + link + " is left out (it answers busy"), 1) << log;
    EXPECT_EQ(CountOf(log, "unplugged, or its link failed"), 0) << log;
    EXPECT_EQ(CountOf(log, "growing to"), 0) << "the pause did not grow\n" << log;
    EXPECT_EQ(CountOf(log, SlotLeftLine(goodSlot)), 0) << log;
    // Its probes repeat what its line said: not as warnings.
    EXPECT_LE(CountOf(log, "<4>ReadProtocolVersion failed"), 1) << log;
    EXPECT_LE(CountOf(log, "<4>\"Fatal Connect result"), 1) << log;
}

INSTANTIATE_TEST_SUITE_P(Busy, BusyForLongTest, ::testing::Values(10000, 120000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param / 1000) + "s";
                         });

} // namespace
