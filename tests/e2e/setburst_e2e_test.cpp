// A client's acknowledged sets of a converter's genlock delay, as fast as
// the store answers: once the last one is acknowledged, no read and no
// event of the parameter shows an older value, through the daemon's
// rereads and its configuration timer, and the converter holds the last
// value. The store, a simulated Hestra and Portvane are the built programs;
// the converter's verbose log tells when the daemon's timer has done its
// work.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "portvanerig.h"
#include "setburst.h"
#include "simlog.h"

namespace {

using tovik::test::BurstOutcome;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::DumpAt;
using tovik::test::FirstDumpWhere;
using tovik::test::PortvaneRig;
using tovik::test::SetBurst;
using tovik::test::SimCommands;
using tovik::test::TimerRereadSince;
using tovik::test::WaitUntil;

const int kHestraType = 5;
const int kHestraModelNumber = 6;
// The wrapper's configuration timer: it rewrites and rereads the converter
// this long after the last change.
const int kConfigTimerMs = 2000;
// Reads of the parameter at the least, one every 10 ms.
const int kMinReads = 100;

std::string Values(const std::vector<int>& values)
{
    std::ostringstream text;
    for (int v : values)
        text << v << ' ';
    return text.str();
}

// The horizontal delay in a scaler's register image from register 3 on:
// bits 7..0 in register 21, bits 11..8 in bits 6..3 of register 35.
int HorizontalDelay(const std::vector<int>& image)
{
    if (image.size() < 33)
        return -1;
    return image[18] | ((image[32] >> 3) & 0x0F) << 8;
}

class SetBurstTest : public ::testing::TestWithParam<int> {};

TEST_P(SetBurstTest, NothingOlderThanTheLastAcknowledgedValueIsShown)
{
    const int count = GetParam();
    PortvaneRig rig("tovik-setburst");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("ttyA", kHestraType, {"--dump", "-v"}));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
    // The wrapper's first rereads are over: its configuration timer has
    // rewritten and reread the converter once, as the converter saw.
    ChildProcess* converter = rig.Converter("ttyA");
    ASSERT_TRUE(
        WaitUntil([&] { return TimerRereadSince(SimCommands(converter->Output()), 0, kConfigTimerMs); }, CaseLeftMs()))
        << converter->Output();

    SetBurst burst(1, kHestraModelNumber, "eParamID_GenHDelay");
    ASSERT_TRUE(burst.Ok());
    // Watched until the converter's memory holds the last value and then
    // past the configuration timer's rewrite and reread, and the readback
    // and status pass after them.
    const int last = 1000 + count - 1;
    const size_t before = converter->Output().size();
    const BurstOutcome out = burst.Run(
        1000, count,
        [&] {
            const std::string output = converter->Output();
            const size_t held = FirstDumpWhere(output, before, "config 0/0: ",
                                               [last](const std::vector<int>& memory) {
                                                   return HorizontalDelay(memory) == last;
                                               });
            return held != std::string::npos &&
                   TimerRereadSince(SimCommands(output), SimCommands(output.substr(0, held)).size(), kConfigTimerMs);
        },
        kMinReads, CaseLeftMs());
    EXPECT_EQ(out.refused, 0);
    EXPECT_TRUE(out.watched) << out.reads << " reads\n" << converter->Output();
    EXPECT_TRUE(out.lastEventSeen);
    EXPECT_TRUE(out.eventsAfterLast.empty()) << "events after the last value: " << Values(out.eventsAfterLast);
    EXPECT_TRUE(out.staleReads.empty()) << out.staleReads.size() << " of " << out.reads
                                        << " reads answered another value: " << Values(out.staleReads);

    // The converter holds it: in its configuration memory and its live
    // registers (the status image starts at register 0).
    const std::string sim = rig.Converter("ttyA")->Output();
    EXPECT_EQ(HorizontalDelay(DumpAt(sim, "config 0/0: ")), out.last);
    std::vector<int> registers = DumpAt(sim, "status 0-63: ");
    ASSERT_GE(registers.size(), 3u);
    registers.erase(registers.begin(), registers.begin() + 3);
    EXPECT_EQ(HorizontalDelay(registers), out.last);
    EXPECT_EQ(burst.Read(), out.last);
}

INSTANTIATE_TEST_SUITE_P(Sets, SetBurstTest, ::testing::Values(300, 20),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
