// Probing a port again after its converter was lost: what the converter
// did decides, not its answer. A converter that ran comes back after a
// short silence of its link as a healthy one does, also when it answers
// with a problem ("Data config disabled"); a passing fault while one is
// taken costs one pause; one that cannot run (its configuration reads are
// refused) is tried once a pause, the pause growing, whatever another port
// does. Every hot-plug scan tries every free port.
#include <gtest/gtest.h>

#include <chrono>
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
// probes", 0 for "... taken again at its first probe", or -1 before that
// line.
int ProbesBeforeTakenAgain(const std::string& log, const std::string& link)
{
    const std::string head = "The converter on " + link + " is taken again ";
    const size_t at = log.find(head);
    if (at == std::string::npos)
        return -1;
    const std::string after = "after ";
    const std::string rest = log.substr(at + head.size());
    return rest.compare(0, after.size(), after) == 0 ? std::stoi(rest.substr(after.size())) : 0;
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

// The daemon's pause after the n-th failure of one kind in a row (n from 1).
const int kPausesMs[] = {2000, 4000, 8000, 16000, 30000};

// A scaler whose configuration reads are refused answers identification
// cleanly and is dropped by its wrapper at its first reread, before it
// ran. It is taken again at the end of each pause, the pause doubling
// with each loss. A scaler on another port, unplugged and plugged in again
// three times while the refused one's pause runs, comes back each time:
// the hot-plug scans that take it try the refused one's port too and leave
// it out. A machine too slow for three replugs within one pause gets the
// next, twice as long.
TEST(ReprobeTest, AConverterThatCannotRunIsTakenOncePerPauseAndNeverForAnotherPortsReplug)
{
    using Clock = std::chrono::steady_clock;
    PortvaneRig rig("tovik-settles");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("refused", 5, {"-v", "--fault", "error,code=0x8c"}));
    ASSERT_TRUE(rig.Plug("other", 14));
    BoxWatch slots({1, 2, 3, 4});
    ASSERT_TRUE(slots.Ok());
    ASSERT_TRUE(rig.StartDaemon());
    const std::string lost = "The converter on " + rig.Link("refused") + " is left out (lost before it ran)";
    const auto losses = [&] { return CountOf(rig.DaemonLog(), lost); };
    // Its identifications: one per probe, and one per hot-plug scan.
    const auto probes = [&] { return CountOf(rig.Converter("refused")->Output(), " 0x80:"); };

    int replugs = 0;
    bool conclusive = false;
    for (int loss = 3; loss <= 5 && !conclusive; ++loss) {
        SCOPED_TRACE(loss);
        Clock::time_point notYet = Clock::now();
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (losses() >= loss)
                    return true;
                notYet = Clock::now();
                return false;
            },
            90000))
            << rig.DaemonLog();
        EXPECT_EQ(losses(), loss) << rig.DaemonLog();
        EXPECT_EQ(slots.Adds(6), loss) << "taken at the end of each pause";
        // Lost after notYet: not due before then, and the pause after.
        const Clock::time_point due =
            notYet + std::chrono::milliseconds(kPausesMs[loss - 1]) - std::chrono::milliseconds(100);
        const int addsBefore = slots.Adds(6);
        const int probesBefore = probes();
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            ++replugs;
            // Away long enough for its wrapper to notice: the scan of its
            // return takes it.
            ASSERT_TRUE(rig.Tell("other", "replug 1200"));
            ASSERT_TRUE(WaitUntil(
                [&] { return slots.Adds(15) == 1 + replugs && rig.Box()["eParamID_DeviceCount"] == "1"; }, 30000))
                << rig.DaemonLog();
        }
        conclusive = Clock::now() < due;
        if (conclusive) {
            EXPECT_EQ(slots.Adds(6), addsBefore) << "taken for another port's replug\n" << rig.DaemonLog();
            EXPECT_GE(probes(), probesBefore + 3) << "each hot-plug scan tries the port";
        } else {
            std::printf("three replugs outlasted the pause after loss %d; trying the next\n", loss);
        }
    }
    EXPECT_TRUE(conclusive);
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, "The converter on " + rig.Link("refused") + " is taken again "),
              slots.Adds(6) - 1)
        << log;
    EXPECT_TRUE(rig.Daemon().Running());
}

// A Hestra whose first status read goes unanswered while it is taken, and
// that is healthy afterwards, is lost before it ran and taken again at the
// first probe, after the first pause; lost while it was taken, it never
// showed in its slot: the slot is announced once.
TEST(ReprobeTest, APassingFaultWhileTheConverterIsTakenCostsOnePause)
{
    PortvaneRig rig("tovik-passing");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("hestra", 5, {"-v", "--fault", "silence,code=0x9e,times=1"}));
    BoxWatch slots({1});
    ASSERT_TRUE(slots.Ok());
    ASSERT_TRUE(rig.StartDaemon());
    const std::string link = rig.Link("hestra");
    ASSERT_TRUE(WaitUntil(
        [&] { return CountOf(rig.DaemonLog(), "The converter on " + link + " is left out (lost before it ran") == 1; },
        30000))
        << rig.DaemonLog();
    const auto lostAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return ProbesBeforeTakenAgain(rig.DaemonLog(), link) >= 0; }, 90000))
        << rig.DaemonLog();
    const auto out = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lostAt);
    std::printf("taken again %lld ms after its loss was logged\n", static_cast<long long>(out.count()));
    EXPECT_EQ(ProbesBeforeTakenAgain(rig.DaemonLog(), link), 0) << "taken at the first probe\n" << rig.DaemonLog();
    EXPECT_TRUE(WaitUntil([&] { return slots.Adds(6) == 1; }, 30000));

    // It runs: its status is decoded and published in its config.
    ASSERT_TRUE(WaitUntil([&] { return ConverterValues(1)["eParamID_DviInConnected"] == "1"; }, 30000))
        << rig.DaemonLog();
    EXPECT_EQ(rig.Box()["eParamID_DeviceCount"], "1");
    EXPECT_EQ(slots.Adds(6), 1) << "announced once";
}

// A port whose converter has not answered for several probes, its pause
// grown, answers again while another converter is plugged in again: the
// hot-plug scan tries it with every free port and takes it, so it is bound
// once the scan that brings the replugged one back is over, rather than at
// the end of its pause.
TEST(ReprobeTest, AHotPlugScanTriesAPortWhosePauseRuns)
{
    PortvaneRig rig("tovik-hotplug");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("other", 14));
    ASSERT_TRUE(rig.Plug("silent", 5, {"--fault", "silence"}));
    ASSERT_TRUE(rig.StartDaemon());
    // Three probes without an answer: the next is 8 s away.
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "\"Fatal Connect result: ") >= 3; }, 60000))
        << rig.DaemonLog();
    const std::string otherAdded = "\"Rozo 0 added with config id 1\"";
    const std::string silentTaken = "The converter on " + rig.Link("silent") + " is taken again";
    ASSERT_EQ(CountOf(rig.DaemonLog(), otherAdded), 1);

    ASSERT_TRUE(rig.Tell("silent", "clearfaults"));
    const auto replugged = std::chrono::steady_clock::now();
    ASSERT_TRUE(rig.Tell("other", "replug 300"));
    // The end of the scan that took the replugged one back: the next free
    // slot it found no converter for.
    size_t scanEnd = std::string::npos;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string log = rig.DaemonLog();
            const size_t back = log.find(otherAdded, log.find(otherAdded) + 1);
            scanEnd = back == std::string::npos ? back : log.find("\"No mini found for pos ", back);
            return scanEnd != std::string::npos;
        },
        30000))
        << rig.DaemonLog();
    const std::string log = rig.DaemonLog();
    EXPECT_LT(log.find(silentTaken), scanEnd) << "the answering port is left for the end of its pause\n" << log;
    ASSERT_TRUE(rig.WaitForDeviceCount(2, 30000)) << rig.DaemonLog();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - replugged);
    std::printf("both bound %lld ms after the replug began\n", static_cast<long long>(took.count()));
    EXPECT_TRUE(rig.Daemon().Running());
}

} // namespace
