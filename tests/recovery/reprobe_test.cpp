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
#include <vector>

#include "boxwatch.h"
#include "casebound.h"
#include "childprocess.h"
#include "portvanerig.h"
#include "probeschedule.h"
#include "simlog.h"

namespace {

using tovik::test::CaseLeftMs;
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
    ASSERT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();
    std::map<std::string, std::string> box = rig.Box();
    ASSERT_EQ(box["eParamID_Device_1_CxnStatus"], "0");
    ASSERT_EQ(box["eParamID_Device_2_CxnStatus"], "8");

    // Each ran: its status is decoded and published in its config.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ConverterValues(1)["eParamID_DviInConnected"] == "1" &&
                   ConverterValues(2)["eParamID_DviInConnected"] == "1";
        },
        CaseLeftMs()))
        << rig.DaemonLog();

    // Each leaves its status reads unanswered until it is lost after it ran
    // (not every command left unanswered loses a converter, nor every
    // status read: the silence lasts until the loss), then answers again.
    const std::string healthy = rig.Link("healthy"), degraded = rig.Link("degraded");
    for (const char* name : {"healthy", "degraded"})
        ASSERT_TRUE(rig.Tell(name, "fault silence,code=0x9e"));
    std::set<std::string> answering;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string log = rig.DaemonLog();
            for (const char* name : {"healthy", "degraded"}) {
                const std::string lost = "The converter on " + rig.Link(name) + " is left out (lost after it ran)";
                if (!answering.count(name) && CountOf(log, lost) > 0 && rig.Tell(name, "clearfaults"))
                    answering.insert(name);
            }
            return answering.size() == 2;
        },
        CaseLeftMs()))
        << rig.DaemonLog();
    const auto back = [&] {
        return CountOf(rig.DaemonLog(), " added with config id ") == 4 && rig.Box()["eParamID_DeviceCount"] == "2";
    };
    EXPECT_TRUE(WaitUntil(back, CaseLeftMs())) << rig.DaemonLog();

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

// What a converter's simulator saw of the daemon's probes, on its own
// clock: each identification (its first command) and whether it took the
// converter (the wrapper's status reads followed before the next one),
// and when the last command before the next identification came (a
// converter that was lost: no command came after its loss).
struct SimProbe {
    long long at = 0;
    bool taken = false;
    long long lastAt = 0;
};

std::vector<SimProbe> SimProbes(const std::string& output)
{
    const int kIdentify = 0x80;
    const int kStatusRead = 0x9E;
    std::vector<SimProbe> probes;
    for (const tovik::test::SimCommand& c : tovik::test::SimCommands(output)) {
        if (c.code == kIdentify)
            probes.push_back(SimProbe{c.atMs, false, c.atMs});
        if (probes.empty())
            continue;
        probes.back().taken = probes.back().taken || c.code == kStatusRead;
        probes.back().lastAt = c.atMs;
    }
    return probes;
}

// A scaler whose configuration reads are refused answers identification
// cleanly and is dropped by its wrapper at its first reread, before it
// ran. It is taken again only at the end of each pause, the pause
// doubling with each loss: on the simulator's clock each take begins a
// pause or more after the last command of the take before it. A scaler
// on another port, unplugged and plugged in again three times while the
// refused one's pause runs, comes back each time: the hot-plug scans that
// take it try the refused one's port too and leave it out. A machine too
// slow for one of the three within the pause gets the next, twice as long.
TEST(ReprobeTest, AConverterThatCannotRunIsTakenOncePerPauseAndNeverForAnotherPortsReplug)
{
    PortvaneRig rig("tovik-settles");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("refused", 5, {"-v", "--fault", "error,code=0x8c"}));
    ASSERT_TRUE(rig.Plug("other", 14));
    BoxWatch slots({1, 2, 3, 4});
    ASSERT_TRUE(slots.Ok());
    ASSERT_TRUE(rig.StartDaemon());
    const std::string lost = "The converter on " + rig.Link("refused") + " is left out (lost before it ran)";
    const auto losses = [&] { return CountOf(rig.DaemonLog(), lost); };
    const auto probes = [&] { return SimProbes(rig.Converter("refused")->Output()); };

    int replugs = 0;
    // Whether a hot-plug scan tried the port while its pause ran.
    bool triedWhilePaused = false;
    for (int loss = 3; loss <= 5 && !triedWhilePaused; ++loss) {
        SCOPED_TRACE(loss);
        ASSERT_TRUE(WaitUntil([&] { return losses() >= loss; }, CaseLeftMs())) << rig.DaemonLog();
        EXPECT_EQ(losses(), loss) << rig.DaemonLog();
        const size_t probesBefore = probes().size();
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            ++replugs;
            // Away long enough for its wrapper to notice: the scan of its
            // return takes it.
            ASSERT_TRUE(rig.Tell("other", "replug 1200"));
            ASSERT_TRUE(WaitUntil(
                [&] { return slots.Adds(15) == 1 + replugs && rig.Box()["eParamID_DeviceCount"] == "1"; },
                CaseLeftMs()))
                << rig.DaemonLog();
        }
        const std::vector<SimProbe> seen = probes();
        EXPECT_GE(seen.size(), probesBefore + 3) << "each hot-plug scan tries the port";
        // The pauses run from the takes' last commands, in order.
        int lossesSeen = 0;
        long long pauseEnds = 0;
        for (const SimProbe& p : seen) {
            if (!p.taken && lossesSeen > 0 && p.at < pauseEnds)
                triedWhilePaused = true;
            if (p.taken) {
                if (lossesSeen > 0)
                    EXPECT_GE(p.at, pauseEnds) << "taken " << pauseEnds - p.at << " ms before its pause ended, for "
                                               << "another port's replug\n" << rig.DaemonLog();
                ++lossesSeen;
                // Both clocks are read in whole ms, each up to one short.
                pauseEnds = p.lastAt + ProbeSchedule::PauseAfter(lossesSeen) - 1;
            }
        }
        if (!triedWhilePaused)
            std::printf("three replugs outlasted the pause after loss %d; trying the next\n", loss);
    }
    EXPECT_TRUE(triedWhilePaused);
    int takes = 0;
    for (const SimProbe& p : probes())
        takes += p.taken ? 1 : 0;
    EXPECT_EQ(slots.Adds(6), takes);
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, "The converter on " + rig.Link("refused") + " is taken again "), takes - 1) << log;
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
        CaseLeftMs()))
        << rig.DaemonLog();
    const auto lostAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return ProbesBeforeTakenAgain(rig.DaemonLog(), link) >= 0; }, CaseLeftMs()))
        << rig.DaemonLog();
    const auto out = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lostAt);
    std::printf("taken again %lld ms after its loss was logged\n", static_cast<long long>(out.count()));
    EXPECT_EQ(ProbesBeforeTakenAgain(rig.DaemonLog(), link), 0) << "taken at the first probe\n" << rig.DaemonLog();
    EXPECT_TRUE(WaitUntil([&] { return slots.Adds(6) == 1; }, CaseLeftMs()));

    // It runs: its status is decoded and published in its config.
    ASSERT_TRUE(WaitUntil([&] { return ConverterValues(1)["eParamID_DviInConnected"] == "1"; }, CaseLeftMs()))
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
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "\"Fatal Connect result: ") >= 3; }, CaseLeftMs()))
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
        CaseLeftMs()))
        << rig.DaemonLog();
    const std::string log = rig.DaemonLog();
    EXPECT_LT(log.find(silentTaken), scanEnd) << "the answering port is left for the end of its pause\n" << log;
    ASSERT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - replugged);
    std::printf("both bound %lld ms after the replug began\n", static_cast<long long>(took.count()));
    EXPECT_TRUE(rig.Daemon().Running());
}

} // namespace
