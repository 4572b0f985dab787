// A converter's departure, whatever its kind: its config's
// eParamID_CxnStatus says "No Device" (1) as config 0's slot does, so a
// panel reading either sees the slot empty, and a client's set says why it
// is refused. Back in its slot, the converter's own status shows again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "casebound.h"
#include "converterclient.h"
#include "portvanerig.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::PortvaneRig;

const int kHestra = 5;
const int kNoDevice = 1;

TEST(SlotStatusTest, EachDepartureLeavesBothConfigsSayingNoDevice)
{
    PortvaneRig rig("tovik-slotstatus");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("ttyA", kHestra));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();

    const struct {
        const char* name;
        std::function<bool()> depart;
        std::function<bool()> comeBack;
    } departures[] = {
        {"unplugged", [&] { rig.Unplug("ttyA"); return true; }, [&] { return rig.Plug("ttyA", kHestra); }},
        {"silent", [&] { return rig.Tell("ttyA", "fault silence"); },
         [&] { return rig.Tell("ttyA", "clearfaults"); }},
    };
    for (const auto& d : departures) {
        SCOPED_TRACE(d.name);
        ConverterClient status("eParamID_CxnStatus");
        ASSERT_TRUE(status.Ok());
        const int attached = status.Read();
        EXPECT_NE(attached, kNoDevice);
        EXPECT_EQ(rig.Box().at("eParamID_Device_1_CxnStatus"), std::to_string(attached));

        ASSERT_TRUE(d.depart());
        ASSERT_TRUE(rig.WaitForDeviceCount(0, CaseLeftMs())) << rig.DaemonLog();
        EXPECT_EQ(rig.Box().at("eParamID_Device_1_CxnStatus"), std::to_string(kNoDevice));
        EXPECT_EQ(status.Read(), kNoDevice) << "config 1 still shows the converter that left";
        EXPECT_EQ(status.Set(attached), "refused: no converter in slot 1");

        ASSERT_TRUE(d.comeBack());
        ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
        EXPECT_EQ(status.Read(), attached);
    }
}

} // namespace
