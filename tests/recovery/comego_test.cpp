// A converter that goes with its port's node is routine: unplugged, or
// plugged in again (also as another model) before Portvane saw it go, it
// leaves one line at info and no converter left out; one plugged in again
// is taken as a new one, without the lost port's pause.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "boxwatch.h"
#include "casebound.h"
#include "childprocess.h"
#include "portvanerig.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::WaitUntil;

std::string UnpluggedLine(PortvaneRig& rig, const std::string& name)
{
    return "<6>The converter on " + rig.Link(name) + " was unplugged; one plugged in there is taken as a new one\n";
}

TEST(ComeGoTest, AnUnplugIsOneLineAtInfo)
{
    PortvaneRig rig("tovik-unplug");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("a", 5));
    ASSERT_TRUE(rig.StartDaemon(std::string(), true));
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();

    rig.Unplug("a");
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "\"Rozo 0 (configid 1) left\"") == 1; }, CaseLeftMs()))
        << rig.DaemonLog();
    ASSERT_TRUE(rig.WaitForDeviceCount(0, CaseLeftMs())) << rig.DaemonLog();
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, UnpluggedLine(rig, "a")), 1) << log;
    // The unplug leaves the port out for no pause. A first probe that found
    // the converter silent (a loaded machine can keep a simulator from
    // answering in time) has its own, said in its line, and its own "taken
    // again"; none came from the unplug.
    EXPECT_EQ(CountOf(log, "left out (lost"), 0) << log;
    EXPECT_EQ(CountOf(log, "taken again"), CountOf(log, "left out")) << log;
    EXPECT_EQ(CountOf(log, "probing"), CountOf(log, "left out")) << log;
    EXPECT_TRUE(rig.Daemon().Running());
}

// Plugged in again on a new node, or another model plugged in in its
// place, while the slot still holds the converter: taken as a first plug
// is, the lost port's pause not waited for and the lost one not taken
// again.
TEST(ComeGoTest, AConverterPluggedInAgainOnANewNodeIsANewOne)
{
    const struct {
        const char* name;
        // Makes the port's node anew with a converter of the type.
        std::function<bool(PortvaneRig&)> replug;
        int typeCode;
    } cases[] = {
        {"the same converter", [](PortvaneRig& rig) { return rig.Tell("a", "replug 0"); }, 6},
        {"another model",
         [](PortvaneRig& rig) {
             rig.Unplug("a");
             return rig.Plug("a", 14);
         },
         15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortvaneRig rig("tovik-replugnew");
        ASSERT_TRUE(rig.StartStore());
        ASSERT_TRUE(rig.Plug("a", 5));
        BoxWatch slot({1});
        ASSERT_TRUE(slot.Ok());
        ASSERT_TRUE(rig.StartDaemon(std::string(), true));
        ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
        // The watch hears config 0 on a connection of its own, maybe after
        // the count was read.
        ASSERT_TRUE(WaitUntil([&] { return slot.Adds(6) == 1; }, CaseLeftMs())) << rig.DaemonLog();

        ASSERT_TRUE(c.replug(rig));
        ASSERT_TRUE(WaitUntil([&] { return slot.Adds(c.typeCode) == (c.typeCode == 6 ? 2 : 1); }, CaseLeftMs()))
            << rig.DaemonLog();
        ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
        const std::string log = rig.DaemonLog();
        EXPECT_EQ(CountOf(log, UnpluggedLine(rig, "a")), 1) << log;
        // The loss is no failure of the port: no pause of its own. A probe
        // of the new converter that found it silent (a loaded machine can
        // keep a simulator from answering in time) has its own, and its
        // own "taken again"; none came from the loss.
        EXPECT_EQ(CountOf(log, "left out (lost"), 0) << "no pause\n" << log;
        EXPECT_EQ(CountOf(log, "taken again"), CountOf(log, "left out")) << "a new one\n" << log;
        EXPECT_EQ(CountOf(log, "\"Rozo 0 added with config id 1\""), 2) << log;
        EXPECT_TRUE(rig.Daemon().Running());
    }
}

} // namespace
