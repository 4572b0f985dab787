// A converter's config holds what the converter holds before config 0
// announces its slot, and before the config takes a client's set: a panel
// that redraws when the slot is announced, or a script that waits for the
// slot and then reads (or reads, changes and writes back), sees the
// converter's own values. So after Portvane starts again beside a
// converter (killed, or stopped in order) and after a converter is swapped
// for another one.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>

#include "boxwatch.h"
#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "portvanerig.h"
#include "scalerdelays.h"
#include "simlog.h"

namespace {

using Clock = std::chrono::steady_clock;
using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::DelaysOf;
using tovik::test::DumpAt;
using tovik::test::PortvaneRig;
using tovik::test::StopAsSystemdWould;
using tovik::test::WaitUntil;

const char kDelay[] = "eParamID_GenHDelay";
// Slot 1 shows a Hestra.
const char kAnnounced[] = "eParamID_Device_1_Type=6";

TEST(AnnounceTest, ASlotIsAnnouncedAndTakesSetsWithItsConvertersOwnValues)
{
    PortvaneRig rig("tovik-announce");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("a", 5, {"--dump"}));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
    {
        ConverterClient delay(kDelay);
        ASSERT_TRUE(delay.Ok());
        ASSERT_EQ(delay.Set(777), "");
        ASSERT_TRUE(WaitUntil([&] { return DelaysOf(DumpAt(rig.Converter("a")->Output(), "config 0/0: ")).h == 777; },
                              CaseLeftMs()))
            << rig.Converter("a")->Output();
    }

    const struct {
        const char* name;
        // The slot goes (with Portvane or the converter), then comes again.
        std::function<void()> leave;
        std::function<void()> come;
        int delay;
    } cases[] = {
        {"killed, started again", [&] { ASSERT_EQ(rig.Daemon().Stop(SIGKILL, CaseLeftMs()), 128 + SIGKILL); },
         [&] { ASSERT_TRUE(rig.StartDaemon()); }, 777},
        {"stopped in order, started again", [&] { ASSERT_EQ(StopAsSystemdWould(rig.Daemon()), 0); },
         [&] { ASSERT_TRUE(rig.StartDaemon()); }, 777},
        {"swapped for another converter",
         [&] {
             // The first one's values are there.
             ConverterClient delay(kDelay);
             ASSERT_TRUE(WaitUntil([&] { return delay.Read() == 777; }, CaseLeftMs()));
             const int left = CountOf(rig.DaemonLog(), "\"Rozo 0 (configid 1) left\"");
             rig.Unplug("a");
             ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "\"Rozo 0 (configid 1) left\"") > left; },
                                   CaseLeftMs()))
                 << rig.DaemonLog();
         },
         [&] { ASSERT_TRUE(rig.Plug("a", 5, {"--dump"})); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.leave());
        BoxWatch announced({1});
        ASSERT_TRUE(announced.Ok());
        FirstTakenSet setter(kDelay);
        ConverterClient reader(kDelay);
        ASSERT_NO_FATAL_FAILURE(c.come());
        ASSERT_TRUE(WaitUntil([&] { return reader.Connect(); }, CaseLeftMs())) << rig.DaemonLog();

        Clock::time_point at;
        ASSERT_TRUE(announced.WaitFor(kAnnounced, CaseLeftMs(), at)) << rig.DaemonLog();
        const int delay = reader.Read();
        const auto late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - at).count();
        std::printf("%s: read %d, %lld us after the announcement\n", c.name, delay, static_cast<long long>(late));
        EXPECT_EQ(delay, c.delay) << "read as the slot is announced";
        ASSERT_TRUE(WaitUntil([&] { return setter.ReadWhenTaken() != FirstTakenSet::kNoneTaken; }, CaseLeftMs()))
            << rig.DaemonLog();
        EXPECT_EQ(setter.ReadWhenTaken(), c.delay) << "read as the first client's set is taken";
    }
    EXPECT_TRUE(rig.Daemon().Running());
}

} // namespace
