// Portvane stopped in order (SIGTERM, as systemd stops it): before it exits
// it frees its slots in config 0 as converters that leave free them, and
// each change a client set that was taken reaches the converter first; it
// ends before the unit's TimeoutStopSec would have it killed.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "boxwatch.h"
#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "portvanerig.h"
#include "testpaths.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::StopAsSystemdWould;
using tovik::test::WaitUntil;

TEST(StopTest, AnOrderlyStopFreesTheSlotsAndLosesNoTakenSet)
{
    PortvaneRig rig("tovik-stop");
    ASSERT_TRUE(rig.StartStore());
    // At the wire's speed each write of the first converter takes tens of
    // milliseconds: changes that never fold wait for it.
    ASSERT_TRUE(rig.Plug("a", 5, {"--wire-time"}));
    ASSERT_TRUE(rig.Plug("b", 19));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();
    BoxWatch slots({1, 2});
    ASSERT_TRUE(slots.Ok());

    // The audio input never folds: each set reaches the converter on its
    // own, the last one last.
    int last = -1;
    {
        ConverterClient audio("eParamID_AudInSelect");
        ASSERT_TRUE(audio.Ok());
        for (int i = 0; i < 40; ++i) {
            last = i == 39 ? 2 : i % 2;
            ASSERT_EQ(audio.Set(last), "");
        }
    }
    ASSERT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << rig.DaemonLog();

    // Freed before the exit, slot by slot as departures free them, without
    // a departure's lines.
    std::map<std::string, std::string> box = rig.Box();
    EXPECT_EQ(box["eParamID_DeviceCount"], "0");
    std::vector<std::string> freed;
    for (int slot = 1; slot <= 2; ++slot) {
        const std::string p = "eParamID_Device_" + std::to_string(slot) + "_";
        freed.insert(freed.end(), {p + "Type=0", p + "SN=", p + "Name=", p + "CxnStatus=1"});
        for (const char* field : {"Type", "SN", "Name"})
            EXPECT_EQ(box[p + field], std::string(field) == "Type" ? "0" : "") << p << field;
        EXPECT_EQ(box[p + "CxnStatus"], "1") << slot;
    }
    EXPECT_EQ(slots.Changes(), freed);
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, ") left\""), 0) << log;

    // Started again, Portvane shows what the converter holds once it ran
    // (its input seen): the last value set.
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();
    ConverterClient input("eParamID_DviInConnected");
    ASSERT_TRUE(WaitUntil([&] { return input.Connect() && input.Read() == 1; }, CaseLeftMs())) << rig.DaemonLog();
    ConverterClient audio("eParamID_AudInSelect");
    ASSERT_TRUE(audio.Ok());
    EXPECT_EQ(audio.Read(), last) << rig.DaemonLog();
}

// The box's store hangs (stopped: its connection stays open and answers
// nothing) when Portvane is stopped: the stop ends all the same, one line
// names the slots whose freeing the store did not answer, and once the
// store goes on config 0 shows them free, whole, with a count of 0.
TEST(StopTest, AStopWhileTheBoxsStoreHangsEndsAndLeavesConfigZeroWhole)
{
    PortvaneRig rig("tovik-stophang");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("a", 5));
    ASSERT_TRUE(rig.Plug("b", 19));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();

    rig.Store().Signal(SIGSTOP);
    const int status = StopAsSystemdWould(rig.Daemon());
    rig.Store().Signal(SIGCONT);
    ASSERT_EQ(status, 0) << rig.DaemonLog();
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, "\"Slots 1, 2 freed in config 0 at the stop, but the box's store did not answer: they show "
                           "their converters until it takes the writes\""),
              1)
        << log;
    ASSERT_TRUE(WaitUntil([&] { return rig.Box()["eParamID_DeviceCount"] == "0"; }, CaseLeftMs())) << log;
    std::map<std::string, std::string> box = rig.Box();
    for (int slot = 1; slot <= 4; ++slot) {
        const std::string p = "eParamID_Device_" + std::to_string(slot) + "_";
        EXPECT_EQ(box[p + "Type"], "0") << slot;
        EXPECT_EQ(box[p + "SN"], "") << slot;
        EXPECT_EQ(box[p + "Name"], "") << slot;
        EXPECT_EQ(box[p + "CxnStatus"], "1") << slot;
    }
}

// A SIGTERM as Portvane starts, before it could take one, is an orderly
// stop too: it waits until Portvane can, which it does before anything
// slow at its start. Here the signal is held from the spawn on, so that it
// surely came before. Portvane exits 0, and config 0 is whole. The stop's
// bound counts from when Portvane takes the signal, after a start that
// nothing bounds: the case's time-out guards a hang.
TEST(StopTest, ASignalAtTheStartStopsItInOrder)
{
    PortvaneRig rig("tovik-stopstart");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("a", 5));
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &before), 0);
    const bool started = rig.StartDaemon();
    if (started)
        rig.Daemon().Signal(SIGTERM);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(started);

    ASSERT_EQ(rig.Daemon().Wait(CaseLeftMs()), 0) << rig.DaemonLog();
    const std::string log = rig.DaemonLog();
    EXPECT_EQ(CountOf(log, "Rozo deviceCount initialized to 0."), 1) << log;
    EXPECT_EQ(CountOf(log, " not freed in config 0 "), 0) << log;
    EXPECT_EQ(CountOf(log, "probing it again"), 0) << log;
    int occupied = -1;
    std::string why;
    const std::map<std::string, std::string> box = rig.Box();
    EXPECT_TRUE(tovik::test::SlotsWhole(box, occupied, why)) << why;
    EXPECT_EQ(occupied, 0);
}

// Whether the process waits in a write to its descriptor fd.
bool WritingTo(pid_t pid, int fd)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string first;
    file >> number >> first;
    std::ostringstream wanted;
    wanted << "0x" << std::hex << fd;
    return number == SYS_write && first == wanted.str();
}

// A SIGTERM that comes once Portvane has begun, before its handling of stop
// signals is in place, waits for it: Portvane stops in order, exits 0 and
// leaves config 0 whole. It is caught there at its first line (run as
// root, it warns that it should not be), written to a standard error that
// is a full pipe until the signal has come.
TEST(StopTest, ASignalBeforeItsHandlingIsInPlaceWaitsForIt)
{
    ASSERT_EQ(::getuid(), 0u) << "the line this test holds Portvane at is the one it says as root";
    PortvaneRig rig("tovik-stopfirst");
    ASSERT_TRUE(rig.StartStore());
    int err[2];
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    // Filled: Portvane's first write waits for the reader.
    ASSERT_EQ(::fcntl(err[1], F_SETFL, O_NONBLOCK), 0);
    const std::string filling(4096, '.');
    while (::write(err[1], filling.data(), filling.size()) > 0) {
    }
    ASSERT_EQ(::fcntl(err[1], F_SETFL, 0), 0);
    tovik::test::ChildProcess daemon;
    tovik::test::ChildProcess::Streams streams;
    streams.out = rig.Dir().File("portvane.log");
    streams.errFd = err[1];
    std::ofstream(streams.out).flush();
    const bool started = daemon.Spawn({tovik::test::BuildProgram("Portvane")},
                                      {{"PORTVANE_SERIAL_PORTS", rig.Dir().File("ttyNONE")}}, streams);
    ::close(err[1]);
    std::string said;
    std::thread reader;
    const auto readAll = [&] {
        reader = std::thread([&] {
            char buffer[4096];
            ssize_t got;
            while ((got = ::read(err[0], buffer, sizeof buffer)) > 0)
                said.append(buffer, size_t(got));
        });
    };
    ASSERT_TRUE(started);
    // It waits in that write, or it has ended: no bound of its own, the
    // test's time-out guards a hang.
    const bool writing =
        WaitUntil([&] { return WritingTo(daemon.Pid(), STDERR_FILENO) || !daemon.Running(); }, CaseLeftMs());
    const bool held = writing && daemon.Running();
    if (held)
        daemon.Signal(SIGTERM);
    readAll();
    const int status = daemon.Wait(CaseLeftMs());
    reader.join();
    ::close(err[0]);
    ASSERT_TRUE(held) << said;
    EXPECT_EQ(status, 0) << "128 + " << SIGTERM << ": ended by the signal\n" << said;
    EXPECT_EQ(CountOf(said, "This application will not run properly as root."), 1) << said;
    EXPECT_EQ(CountOf(said, "Rozo deviceCount initialized to 0."), 1) << said;
    int occupied = -1;
    std::string why;
    EXPECT_TRUE(tovik::test::SlotsWhole(rig.Box(), occupied, why)) << why;
    EXPECT_EQ(occupied, 0);
}

} // namespace
