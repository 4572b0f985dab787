// The panel client (examples/panelclient), run as a panel runs it
// against the box's store and Portvane with a simulated Hestra in slot 1:
// it finds the model in the slot, reads and sets a parameter and hears the
// change; a set of the value held is done without an event; a number
// knobctl would refuse is not sent; a set the store refuses gives the
// store's reason; an empty slot is said. (Its
// following a slot's converter through a swap: modelswap_e2e_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "casebound.h"
#include "childprocess.h"
#include "portvanerig.h"

using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ProgramResult;
using tovik::test::RunProgram;

namespace {

TEST(PanelClientExample, FindsTheModelGetsSetsAndHearsTheChange)
{
    tovik::test::PortvaneRig rig("tovik-panelclient");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("hestra", 5));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();

    const ProgramResult set =
        RunProgram({BuildProgram("panelclient"), "1", "eParamID_CfgInMode", "1"}, {}, CaseLeftMs());
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "slot 1: Hestra (model 6)\n"
                       "eParamID_CfgInMode = 0\n"
                       "set eParamID_CfgInMode: done\n"
                       "event: eParamID_CfgInMode = 1\n");

    // The value it holds already: done, with no event to wait for.
    const ProgramResult same =
        RunProgram({BuildProgram("panelclient"), "1", "eParamID_CfgInMode", "1"}, {}, CaseLeftMs());
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "slot 1: Hestra (model 6)\n"
                        "eParamID_CfgInMode = 1\n"
                        "set eParamID_CfgInMode: done (it held that value already: no change, no event)\n");

    // Numbers read as knobctl reads them: what it refuses is not sent.
    const std::string notANumber = " is not a number (decimal without a leading 0, or hexadecimal after 0x; "
                                   "-2147483648 to 4294967295)\n";
    const struct {
        const char* text;
        int status;
        std::string said; // after the line of the value read
    } numbers[] = {
        {"010", 1, "set eParamID_CfgInMode: not sent: 010" + notANumber},
        {"12abc", 1, "set eParamID_CfgInMode: not sent: 12abc" + notANumber},
        {"1.5", 1, "set eParamID_CfgInMode: not sent: 1.5" + notANumber},
        {"0x", 1, "set eParamID_CfgInMode: not sent: 0x" + notANumber},
        {" 1", 1, "set eParamID_CfgInMode: not sent:  1" + notANumber},
        {"4294967296", 1, "set eParamID_CfgInMode: not sent: 4294967296" + notANumber},
        {"0x0", 0, "set eParamID_CfgInMode: done\nevent: eParamID_CfgInMode = 0\n"},
        {"+1", 0, "set eParamID_CfgInMode: done\nevent: eParamID_CfgInMode = 1\n"},
        {"0", 0, "set eParamID_CfgInMode: done\nevent: eParamID_CfgInMode = 0\n"},
        {"4294967295", 1, "set eParamID_CfgInMode: refused: -1 is not a value of parameter eParamID_CfgInMode"},
    };
    std::string held = "1";
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.text);
        const ProgramResult r =
            RunProgram({BuildProgram("panelclient"), "1", "eParamID_CfgInMode", n.text}, {}, CaseLeftMs());
        EXPECT_EQ(r.status, n.status) << r.err;
        const std::string read = "slot 1: Hestra (model 6)\neParamID_CfgInMode = " + held + "\n";
        EXPECT_EQ(r.out.substr(0, read.size() + n.said.size()), read + n.said);
        if (n.status == 0)
            held = n.said.substr(n.said.rfind(' ') + 1, 1);
    }
    for (const char* slot : {"01", "1x", "5", ""}) {
        SCOPED_TRACE(slot);
        const ProgramResult r = RunProgram({BuildProgram("panelclient"), slot, "eParamID_CfgInMode"}, {}, CaseLeftMs());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "usage: panelclient SLOT(1-4) PARAMETER [VALUE]\n");
    }

    const ProgramResult refused =
        RunProgram({BuildProgram("panelclient"), "1", "eParamID_ModuleName", std::string(9000, 'n')}, {}, CaseLeftMs());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "slot 1: Hestra (model 6)\n"
                           "eParamID_ModuleName = HESTRA\n"
                           "set eParamID_ModuleName: refused: a value of 9000 bytes for parameter "
                           "eParamID_ModuleName of config 1 is too long (at most 8192)\n");

    const ProgramResult empty =
        RunProgram({BuildProgram("panelclient"), "2", "eParamID_CfgInMode", "1"}, {}, CaseLeftMs());
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "slot 2: no converter\n");
}

} // namespace
