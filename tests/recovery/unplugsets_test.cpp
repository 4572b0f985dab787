// A client keeps setting a converter's parameter while the converter is
// unplugged: no set is acknowledged that nobody carries out. Each is
// refused with the reason, for a library client and in knobctl's shell
// alike; once the converter is back, no read or event shows a value older
// than the last acknowledged one, and the converter holds that value.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "portvanerig.h"
#include "scalerdelays.h"
#include "simlog.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::CountOf;
using tovik::test::DelaysOf;
using tovik::test::DumpAt;
using tovik::test::PortvaneRig;
using tovik::test::ReadFile;
using tovik::test::SimCommands;
using tovik::test::TimerRereadSince;
using tovik::test::WaitUntil;

const int kHestraType = 5;
const char kDelay[] = "eParamID_GenHDelay";
const char kReason[] = "no converter in slot 1";
// The wrapper's configuration timer.
const int kConfigTimerMs = 2000;
const char kLeft[] = "\"Rozo 0 (configid 1) left\"";
const char kAdded[] = "\"Rozo 0 added with config id 1\"";

// knobctl's shell on the converter's config, its commands through a pipe.
class Shell {
public:
    explicit Shell(const tovik::test::TempDir& dir)
        : _fifo(dir.File("knobctl.in")), _out(dir.File("knobctl.out")), _err(dir.File("knobctl.err"))
    {
        if (::mkfifo(_fifo.c_str(), 0600) != 0)
            return;
        // The shell appends to them.
        std::ofstream(_out).flush();
        std::ofstream(_err).flush();
        // Opened for both ends, so the shell's open never waits for a writer.
        _commands = ::open(_fifo.c_str(), O_RDWR | O_CLOEXEC);
        _ok = _commands >= 0 &&
              _process.Spawn({tovik::test::BuildProgram("knobctl"), "--config", "1"},
                             {{"HOME", dir.Path()}, {"TERM", "dumb"}, {"INPUTRC", "/dev/null"}},
                             {_fifo, _out, _err, -1, false});
    }
    ~Shell()
    {
        if (_commands >= 0)
            ::close(_commands);
        _process.Wait(CaseLeftMs());
    }

    bool Ok() const { return _ok; }
    bool Send(const std::string& line)
    {
        const std::string text = line + "\n";
        return ::write(_commands, text.data(), text.size()) == ssize_t(text.size());
    }
    std::string Out() const { return ReadFile(_out); }
    std::string Err() const { return ReadFile(_err); }

private:
    std::string _fifo, _out, _err;
    int _commands = -1;
    bool _ok = false;
    ChildProcess _process;
};

// The first values, and how many there were.
std::string Values(const std::vector<int>& values)
{
    std::ostringstream text;
    for (size_t i = 0; i < values.size() && i < 20; ++i)
        text << values[i] << ' ';
    text << "(" << values.size() << ")";
    return text.str();
}

TEST(UnplugSetsTest, SetsWhileTheConverterIsAwayAreRefusedAndNothingOlderShowsAfterItsReturn)
{
    PortvaneRig rig("tovik-unplugsets");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("ttyA", kHestraType, {"--dump", "-v"}));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
    ChildProcess* converter = rig.Converter("ttyA");
    const auto holds = [&](int value) { return DelaysOf(DumpAt(converter->Output(), "config 0/0: ")).h == value; };

    ConverterClient client(kDelay);
    ASSERT_TRUE(client.Ok());
    int last = 10;
    ASSERT_EQ(client.Set(last), "");
    ASSERT_TRUE(WaitUntil([&] { return holds(last); }, CaseLeftMs())) << converter->Output();
    Shell shell(rig.Dir());
    ASSERT_TRUE(shell.Ok());
    ASSERT_TRUE(shell.Send("get GenHDelay"));
    ASSERT_TRUE(
        WaitUntil([&] { return shell.Out().find("eParamID_GenHDelay == 10 ") != std::string::npos; }, CaseLeftMs()))
        << shell.Out() << shell.Err();
    client.TakeEvents();

    // Unplugged for the longest pause the simulator takes; the sets start
    // once the daemon has let the converter go.
    const int added = CountOf(rig.DaemonLog(), kAdded);
    ASSERT_TRUE(rig.Tell("ttyA", "replug 10000"));
    ASSERT_TRUE(WaitUntil([&] { return CountOf(rig.DaemonLog(), kLeft) == 1; }, CaseLeftMs())) << rig.DaemonLog();
    // The converter's commands from its return on.
    const size_t from = SimCommands(converter->Output()).size();
    const auto back = [&] { return CountOf(rig.DaemonLog(), kAdded) > added; };

    // A set either is refused with the reason or, should the converter be
    // back already, reaches it.
    ASSERT_TRUE(shell.Send("set GenHDelay 55"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return CountOf(shell.Out(), "set GenHDelay 55\n") == 1 &&
                (shell.Out().find("set failed\n") != std::string::npos ||
                 shell.Out().find("eParamID_GenHDelay = 55\n") != std::string::npos);
        },
        CaseLeftMs()))
        << shell.Out();
    if (shell.Out().find("set failed\n") != std::string::npos) {
        EXPECT_NE(shell.Err().find(std::string(kReason) + "\n"), std::string::npos) << shell.Err();
    } else {
        EXPECT_TRUE(back()) << "acknowledged while the converter was away";
        last = 55;
    }
    int refused = 0;
    for (int i = 0; i < 13; ++i) {
        const std::string outcome = client.Set(55);
        if (outcome.empty()) {
            EXPECT_TRUE(back()) << "acknowledged while the converter was away";
            last = 55;
        } else {
            EXPECT_EQ(outcome, std::string("refused: ") + kReason);
            ++refused;
        }
        // The client's pace.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(client.Read(), last) << "reads show the last values";

    // Back: bound again, the converter's values published, and the
    // wrapper's timer has rewritten and reread it after taking it.
    ASSERT_TRUE(WaitUntil([&] { return back() && rig.Box()["eParamID_Device_1_Type"] == "6"; }, CaseLeftMs()))
        << rig.DaemonLog();
    std::vector<int> staleReads;
    int reads = 0;
    const bool settled = WaitUntil(
        [&] {
            const int value = client.Read();
            ++reads;
            if (value != last)
                staleReads.push_back(value);
            return holds(last) && TimerRereadSince(SimCommands(converter->Output()), from, kConfigTimerMs);
        },
        CaseLeftMs());
    EXPECT_TRUE(settled) << converter->Output();
    EXPECT_TRUE(staleReads.empty()) << "of " << reads << " reads: " << Values(staleReads);
    const std::vector<int> events = client.TakeEvents();
    for (int value : events)
        EXPECT_EQ(value, last) << "events after the last acknowledgement: " << Values(events);
    EXPECT_TRUE(holds(last));
    EXPECT_TRUE(shell.Send("exit"));
    EXPECT_TRUE(rig.Daemon().Running());
}

} // namespace
