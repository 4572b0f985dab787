// Every line Portvane writes through what an operator meets is in
// Portvane(8)'s DIAGNOSTICS, at the level its entry names: a first start
// beside a converter of a model it shows no parameters for, a set, an
// unplug, a converter that falls silent while a change waits for it, is
// probed and answers again, one that answers a status read busy for long,
// one whose answers trickle in, one whose answers come late, a client
// that sets config 0's count, and a stop. The log, levels in front as the
// journal takes them, goes through check_docs.py --lines-met.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <string>

#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "portvanerig.h"
#include "testpaths.h"
#include "tovikconfig/boxparamids.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::RunProgram;
using tovik::test::SlotLeftLine;
using tovik::test::SourceDir;
using tovik::test::StopAsSystemdWould;
using tovik::test::WaitUntil;

TEST(PortvaneLinesTest, EveryLineOfARunIsOnThePage)
{
    PortvaneRig rig("tovik-docs-lines");
    ASSERT_TRUE(rig.StartStore());
    // A model Portvane has no wrapper for, then the four ROI scalers, each
    // found by its serial number.
    ASSERT_TRUE(rig.Plug("other", 7));
    ASSERT_TRUE(rig.Plug("hestra", 5));
    ASSERT_TRUE(rig.Plug("mardex", 14));
    ASSERT_TRUE(rig.Plug("pendro", 18));
    ASSERT_TRUE(rig.Plug("quastel", 19));
    ASSERT_TRUE(rig.StartDaemon(std::string(), true));
    ASSERT_TRUE(rig.WaitForDeviceCount(4, CaseLeftMs())) << rig.DaemonLog();
    const std::map<std::string, std::string> box = rig.Box();
    const int hestra = rig.SlotOf("hestra", box), mardex = rig.SlotOf("mardex", box),
              pendro = rig.SlotOf("pendro", box);
    // A converter taken again counts from what a loaded machine said at
    // the start (a probe left out and taken again).
    const int takenAtStart = CountOf(rig.DaemonLog(), "is taken again");
    const auto takenAgain = [&] { return CountOf(rig.DaemonLog(), "is taken again") - takenAtStart; };

    // A set the Hestra corrects: it reads its configuration again.
    {
        ConverterClient x("eParamID_CfgInX", 6, hestra);
        ASSERT_TRUE(x.Ok());
        const int before = CountOf(rig.DaemonLog(), "UpdateHestraInfoTab");
        ASSERT_EQ(x.Set(5000), "");
        ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "UpdateHestraInfoTab") > before; }, CaseLeftMs()))
            << rig.DaemonLog();
    }

    ASSERT_TRUE(rig.Tell("mardex", "fault unplug"));
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), SlotLeftLine(mardex)) == 1; }, CaseLeftMs()))
        << rig.DaemonLog();

    // Silent with a change waiting (unless the converter was let go before
    // the set came), then probed twice, then back.
    {
        ConverterClient delay("eParamID_GenHDelay", 19, pendro);
        ASSERT_TRUE(delay.Ok());
        ASSERT_TRUE(rig.Tell("pendro", "fault silence"));
        delay.Set(10);
    }
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), SlotLeftLine(pendro)) == 1; }, CaseLeftMs()))
        << rig.DaemonLog();
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "Fatal Connect result: -1") >= 2; }, CaseLeftMs()))
        << rig.DaemonLog();
    ASSERT_TRUE(rig.Tell("pendro", "clearfaults"));
    ASSERT_TRUE(WaitUntil([&] { return takenAgain() == 1; }, CaseLeftMs()))
        << rig.DaemonLog();

    // Busy for 7 s on a status read: let go, then back.
    ASSERT_TRUE(rig.Tell("quastel", "fault busy,code=0x9e,times=1,count=140,gap=50"));
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "answered kReadDeviceDataImmediateCmd busy for more than 5000 ms") == 1; }, CaseLeftMs()))
        << rig.DaemonLog();
    ASSERT_TRUE(WaitUntil([&] { return takenAgain() == 2; }, CaseLeftMs()))
        << rig.DaemonLog();

    // Answers whose bytes trickle in: let go, probed, then back.
    ASSERT_TRUE(rig.Tell("hestra", "fault split,gap=150"));
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "too slowly (its answer trickles in") == 1; }, CaseLeftMs()))
        << rig.DaemonLog();
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), SlotLeftLine(hestra)) == 1; }, CaseLeftMs()))
        << rig.DaemonLog();
    ASSERT_TRUE(rig.Tell("hestra", "clearfaults"));
    ASSERT_TRUE(WaitUntil([&] { return takenAgain() == 3; }, CaseLeftMs()))
        << rig.DaemonLog();

    // Answers 1.5 s late: let go, probed (quietly), then back.
    ASSERT_TRUE(rig.Tell("hestra", "fault delay,ms=1500"));
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), " ms late, past the 1000 ms bound); probing") == 1; }, CaseLeftMs()))
        << rig.DaemonLog();
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "<7>\"Fatal Connect result: -1") >= 1; }, CaseLeftMs()))
        << rig.DaemonLog();
    ASSERT_TRUE(rig.Tell("hestra", "clearfaults"));
    ASSERT_TRUE(WaitUntil([&] { return takenAgain() == 4; }, CaseLeftMs()))
        << rig.DaemonLog();

    // A client sets config 0's count: put back.
    {
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
        table->clear();
        tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
        Config* box = ConfigFactoryImpl::GetInstance()->CreateConfig("socket://localhost:43110?caching=true&configid=0", "");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->SetIntegerValue(tovikconfig::eParamID_DeviceCount, 0));
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(box);
    }
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "but Portvane keeps them") == 1; }, CaseLeftMs()))
        << rig.DaemonLog();

    ASSERT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << rig.DaemonLog();
    const std::string log = rig.Dir().File("met.log");
    std::ofstream(log) << rig.DaemonLog();
    const tovik::test::ProgramResult checked =
        RunProgram({TOVIK_PYTHON, SourceDir() + "/tests/docs/check_docs.py", "--lines-met", log, SourceDir()}, {},
                   CaseLeftMs());
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err << "\nThe log:\n" << rig.DaemonLog();
}

} // namespace
