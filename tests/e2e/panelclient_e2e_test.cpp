// The panel client (examples/panelclient), run as a panel runs it
// against the box's store and Portvane with a simulated Hestra in slot 1:
// it finds the model in the slot, reads and sets a parameter and hears the
// change; a set of the value held is done without an event; a set the
// store refuses gives the store's reason; an empty slot is said. (Its
// following a slot's converter through a swap: modelswap_e2e_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "childprocess.h"
#include "portvanerig.h"

using tovik::test::BuildProgram;
using tovik::test::ProgramResult;
using tovik::test::RunProgram;

namespace {

TEST(PanelClientExample, FindsTheModelGetsSetsAndHearsTheChange)
{
    tovik::test::PortvaneRig rig("tovik-panelclient");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("hestra", 5));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, 60000)) << rig.DaemonLog();

    const ProgramResult set = RunProgram({BuildProgram("panelclient"), "1", "eParamID_CfgInMode", "1"}, {}, 60000);
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "slot 1: Hestra (model 6)\n"
                       "eParamID_CfgInMode = 0\n"
                       "set eParamID_CfgInMode: done\n"
                       "event: eParamID_CfgInMode = 1\n");

    // The value it holds already: done, with no event to wait for.
    const ProgramResult same = RunProgram({BuildProgram("panelclient"), "1", "eParamID_CfgInMode", "1"}, {}, 60000);
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "slot 1: Hestra (model 6)\n"
                        "eParamID_CfgInMode = 1\n"
                        "set eParamID_CfgInMode: done (it held that value already: no change, no event)\n");

    const ProgramResult refused =
        RunProgram({BuildProgram("panelclient"), "1", "eParamID_ModuleName", std::string(9000, 'n')}, {}, 60000);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "slot 1: Hestra (model 6)\n"
                           "eParamID_ModuleName = HESTRA\n"
                           "set eParamID_ModuleName: refused: a value of 9000 bytes for parameter "
                           "eParamID_ModuleName of config 1 is too long (at most 8192)\n");

    const ProgramResult empty = RunProgram({BuildProgram("panelclient"), "2", "eParamID_CfgInMode", "1"}, {}, 60000);
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "slot 2: no converter\n");
}

} // namespace
