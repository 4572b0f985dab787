// Probing a port again after its converter was lost: what the converter
// did decides, not its answer. A converter that ran comes back after a
// short silence of its link as a healthy one does, also when it answers
// with a problem ("Data config disabled"); one that cannot run (its
// configuration reads are refused) settles out of its slot, whatever
// another port does.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "boxwatch.h"
#include "childprocess.h"
#include "portvanerig.h"

namespace {

using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::StoreValues;
using tovik::test::WaitUntil;

std::map<std::string, std::string> ConverterValues(int configId)
{
    return StoreValues({"socket://localhost:43111?caching=true&configid=" + std::to_string(configId)});
}

// The number in "The converter on <link> is taken again after N further
// probes", or -1 before that line.
int ProbesBeforeTakenAgain(const std::string& log, const std::string& link)
{
    const std::string head = "The converter on " + link + " is taken again after ";
    const size_t at = log.find(head);
    return at == std::string::npos ? -1 : std::stoi(log.substr(at + head.size()));
}

// Both scalers run, one of them degraded (release 1.1 has no description:
// result -9, "Data config disabled"); the link of each goes silent for
// two commands. Both are lost and come back, the degraded one after no
// more probes than the healthy one.
TEST(ReprobeTest, AConverterThatRanComesBackAsAHealthyOneDoes)
{
    PortvaneRig rig("tovik-reprobe");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("healthy", 5, {"-v"}));
    ASSERT_TRUE(rig.Plug("degraded", 5, {"-v", "--release", "1.1"}));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(2, 30000)) << rig.DaemonLog();
    std::map<std::string, std::string> box = rig.Box();
    ASSERT_EQ(box["eParamID_Device_1_CxnStatus"], "0");
    ASSERT_EQ(box["eParamID_Device_2_CxnStatus"], "8");

    // Each ran: its status is decoded and published in its config.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ConverterValues(1)["eParamID_DviInConnected"] == "1" &&
                   ConverterValues(2)["eParamID_DviInConnected"] == "1";
        },
        30000))
        << rig.DaemonLog();

    for (const char* name : {"healthy", "degraded"})
        ASSERT_TRUE(rig.Tell(name, "fault silence,times=2"));
    const std::string healthy = rig.Link("healthy"), degraded = rig.Link("degraded");
    const auto back = [&] {
        return CountOf(rig.DaemonLog(), " added with config id ") == 4 && rig.Box()["eParamID_DeviceCount"] == "2";
    };
    EXPECT_TRUE(WaitUntil(back, 60000)) << rig.DaemonLog();

    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, "The converter on " + healthy + " is left out (lost after it ran)"), 1) << log;
    EXPECT_EQ(CountOf(log, "The converter on " + degraded + " is left out (lost after it ran)"), 1) << log;
    const int healthyProbes = ProbesBeforeTakenAgain(log, healthy);
    const int degradedProbes = ProbesBeforeTakenAgain(log, degraded);
    std::printf("probes before the converter was taken again: healthy %d, degraded %d\n", healthyProbes,
                degradedProbes);
    EXPECT_GE(healthyProbes, 0) << log;
    EXPECT_GE(degradedProbes, 0) << log;
    EXPECT_LE(degradedProbes, healthyProbes + 1) << log;
    // Each back with the status it answers with.
    box = rig.Box();
    std::multiset<std::string> statuses = {box["eParamID_Device_1_CxnStatus"], box["eParamID_Device_2_CxnStatus"]};
    EXPECT_EQ(statuses, (std::multiset<std::string>{"0", "8"}));
    EXPECT_TRUE(rig.Daemon().Running());
}

// A scaler whose configuration reads are refused answers identification
// cleanly and is dropped by its wrapper at its first reread, before it ran.
// It is added once and then left out while it answers so, probed at the
// growing pause. A scaler on another port, unplugged and plugged in again
// three times, comes back each time; the search that takes it looks at the
// refused one's port first and leaves it alone.
TEST(ReprobeTest, AConverterThatCannotRunSettlesWhateverAnotherPortDoes)
{
    PortvaneRig rig("tovik-settles");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("refused", 5, {"-v", "--fault", "error,code=0x8c"}));
    ASSERT_TRUE(rig.Plug("other", 14));
    BoxWatch slots({1, 2, 3, 4});
    ASSERT_TRUE(slots.Ok());
    ASSERT_TRUE(rig.StartDaemon());

    // Adds of each, by the type code a slot shows (6: the refused scaler,
    // 15: the other one).
    const auto adds = [&](const std::string& typeCode) {
        const std::string tail = "_Type=" + typeCode;
        int count = 0;
        for (const std::string& change : slots.Changes())
            if (change.size() > tail.size() && change.compare(change.size() - tail.size(), tail.size(), tail) == 0)
                ++count;
        return count;
    };
    // Taken first, into the first slot, and let go.
    ASSERT_TRUE(WaitUntil(
        [&] { return adds("6") == 1 && CountOf(rig.DaemonLog(), "\"Rozo 0 (configid 1) left\"") == 1; }, 30000))
        << rig.DaemonLog();

    // Its identifications: the one that took it, then one per probe.
    const auto probes = [&] { return CountOf(rig.Converter("refused")->Output(), " 0x80:"); };
    ASSERT_TRUE(WaitUntil([&] { return probes() >= 2; }, 30000)) << rig.DaemonLog();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(rig.Tell("other", "replug 300"));
        EXPECT_TRUE(WaitUntil([&] { return adds("15") == 1 + round && rig.Box()["eParamID_DeviceCount"] == "1"; },
                              30000))
            << rig.DaemonLog();
        EXPECT_EQ(adds("6"), 1) << rig.DaemonLog();
    }
    // Still probed, and still left out.
    EXPECT_TRUE(WaitUntil([&] { return probes() >= 3; }, 30000)) << rig.DaemonLog();

    const std::string log = rig.DaemonLog();
    const std::string refused = rig.Link("refused");
    EXPECT_EQ(adds("6"), 1) << log;
    EXPECT_EQ(CountOf(log, "The converter on " + refused + " is left out (lost before it ran"), 1) << log;
    EXPECT_EQ(CountOf(log, "The converter on " + refused + " is taken again"), 0) << log;
    EXPECT_TRUE(rig.Daemon().Running());
}

} // namespace
