// A converter unplugged and plugged in again 50 times in quick succession:
// Portvane follows and binds it again at the end, and its resident memory
// and open descriptors are what they were before.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "boxwatch.h"
#include "casebound.h"
#include "childprocess.h"
#include "heaptrimmer.h"
#include "portvanerig.h"
#include "procstatus.h"
#include "simlog.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::StopAsSystemdWould;
using tovik::test::WaitUntil;

// Both converters bound in their slots.
bool Bound(PortvaneRig& rig)
{
    return WaitUntil(
        [&] {
            std::map<std::string, std::string> box = rig.Box();
            return box["eParamID_DeviceCount"] == "2" && box["eParamID_Device_1_Type"] == "6" &&
                   box["eParamID_Device_2_Type"] == "20";
        },
        CaseLeftMs());
}

// Until the daemon's heap trimmer has looked since the converter's
// simulator saw `from` commands: the daemon's status reads (its own timer)
// went on for HeapTrimmer::kCheckMs on the simulator's clock, so a check
// of the trimmer fell due in that time, and one more read came after: the
// event loop had handled that check, due before it.
bool TrimmerLooked(PortvaneRig& rig, const std::string& converter, size_t from)
{
    const int kStatusRead = 0x9E;
    return WaitUntil(
        [&] {
            const std::vector<tovik::test::SimCommand> commands =
                tovik::test::SimCommands(rig.Converter(converter)->Output());
            long long first = -1;
            bool due = false;
            for (size_t i = from; i < commands.size(); ++i) {
                if (commands[i].code != kStatusRead)
                    continue;
                if (due)
                    return true;
                if (first < 0)
                    first = commands[i].atMs;
                due = commands[i].atMs >= first + HeapTrimmer::kCheckMs;
            }
            return false;
        },
        CaseLeftMs());
}

size_t CommandsSeen(PortvaneRig& rig, const std::string& converter)
{
    return tovik::test::SimCommands(rig.Converter(converter)->Output()).size();
}

TEST(ReplugTest, FiftyRapidCyclesLeaveMemoryAndDescriptorsFlat)
{
    PortvaneRig rig("tovik-replug");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("ttyA", 5));
    // Its status reads are the daemon's timer as the converter sees it.
    ASSERT_TRUE(rig.Plug("ttyB", 19, {"-v"}));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();
    const pid_t pid = rig.Daemon().Pid();

    // One round first, so that what a cycle allocates for good is there:
    // the converter of the new plug taken, its slot shown, and what the
    // round freed given back (the trimmer looked since).
    ASSERT_TRUE(rig.Tell("ttyA", "replug 300"));
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), "\"Rozo 0 added with config id 1\"") == 2; },
                          CaseLeftMs()))
        << rig.DaemonLog();
    ASSERT_TRUE(Bound(rig)) << rig.DaemonLog();
    ASSERT_TRUE(TrimmerLooked(rig, "ttyB", CommandsSeen(rig, "ttyB"))) << rig.DaemonLog();
    const long rssBefore = tovik::test::StatusKiB(pid, "VmRSS");
    const int descriptorsBefore = tovik::test::OpenDescriptors(pid);

    // The replugged converter never takes a second slot.
    BoxWatch others({3, 4});
    ASSERT_TRUE(others.Ok());
    const int leftBefore = CountOf(rig.DaemonLog(), "(configid 1) left");
    // Unplugged for 40 ms at a quick pace, faster than the daemon need
    // follow. Every tenth time the daemon is waited for: it takes the
    // converter of that plug again, whether it still held the one before
    // (it lets that one go first) or was waiting to probe the port, so it is
    // seen to follow the replugs. The slot's type alone would not say which
    // plug the daemon holds.
    const std::string added = "\"Rozo 0 added with config id 1\"";
    for (int cycle = 0; cycle < 50; ++cycle) {
        if (cycle % 10 == 9) {
            const int addedBefore = CountOf(rig.DaemonLog(), added);
            ASSERT_TRUE(rig.Tell("ttyA", "replug 40"));
            EXPECT_TRUE(WaitUntil(
                [&] {
                    return CountOf(rig.DaemonLog(), added) > addedBefore &&
                           rig.Box()["eParamID_Device_1_Type"] == "6";
                },
                CaseLeftMs()))
                << "cycle " << cycle << "\n" << rig.DaemonLog();
        } else {
            ASSERT_TRUE(rig.Tell("ttyA", "replug 40"));
            std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 2 ? 120 : 300));
        }
    }
    // The last cycle's plug is the one the daemon took: nothing more
    // comes.
    ASSERT_TRUE(Bound(rig)) << rig.DaemonLog();
    const int losses = CountOf(rig.DaemonLog(), "(configid 1) left") - leftBefore;
    std::printf("the daemon let the converter go %d times in 50 cycles\n", losses);

    // Memory and descriptors go back to what they were, once the daemon
    // has given freed heap back (its trimmer looks every few seconds).
    ASSERT_TRUE(TrimmerLooked(rig, "ttyB", CommandsSeen(rig, "ttyB"))) << rig.DaemonLog();
    long rssAfter = 0;
    int descriptorsAfter = 0;
    const bool flat = WaitUntil(
        [&] {
            rssAfter = tovik::test::StatusKiB(pid, "VmRSS");
            descriptorsAfter = tovik::test::OpenDescriptors(pid);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
            // The sanitizers hold freed memory back on purpose: only the
            // release build's figure says something.
            return descriptorsAfter == descriptorsBefore;
#else
            return descriptorsAfter == descriptorsBefore && rssAfter <= rssBefore + 1024;
#endif
        },
        CaseLeftMs());
    std::printf("resident %ld -> %ld kB, descriptors %d -> %d\n", rssBefore, rssAfter, descriptorsBefore,
                descriptorsAfter);
    EXPECT_TRUE(flat);
    EXPECT_EQ(descriptorsAfter, descriptorsBefore);
    std::string changes;
    for (const std::string& change : others.Changes())
        changes += change + " ";
    EXPECT_TRUE(changes.empty()) << changes << "\n" << rig.DaemonLog();

    EXPECT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << rig.DaemonLog();
}

} // namespace
