// knobctl as a program against the real stores: the config-0 store program,
// Portvane with a simulated converter, and converter configs on port 43111.
// Runs in a private network namespace (the ports are fixed).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "childprocess.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"
#include "paramlink/socketserver.h"
#include "storedefaults.h"
#include "tempdir.h"
#include "terminalsession.h"
#include "tovikconfig/boxparamids.h"
#include "tovikconfig/tovikconfig.h"

using tovik::test::BuildProgram;
using tovik::test::ChildProcess;
using tovik::test::ProgramResult;
using tovik::test::RunProgram;
using tovik::test::TerminalSession;
using tovik::test::WaitUntil;

namespace knobtest {
namespace {

// Passed as the last argument of each RunProgram call in this file, the limit in milliseconds for
// one knobctl run.
const int kRunMs = 20000;

// The box's store is config 0 on this socket; Box() loads config 0's descriptors before it opens
// this URL.
const char kBoxURL[] = "socket://127.0.0.1:43110/caching=false&configid=0";

// Compared whole against the stdout of -h, so any change to knobctl's help text must be made here
// too.
const std::string kUsage =
    "Usage: knobctl [OPTION] [ARGUMENT]\n"
    "\n"
    "Operation:\n"
    "  -get      <param_id_name>         Display one param value\n"
    "  -set      <param_id_name>         Change one param value\n"
    "  -dump     <param_id_name> or <*>  Display meta-data and current value about one\n"
    "                                    or all params\n"
    "  -describe <param_id_name> or <*>  Display meta-data about one or all params\n"
    "\n"
    "Configuration:\n"
    "  --mapped                          Use mapping config (only available on Culmen)\n"
    "  --config  <config_id>             Connect to subconfig of attached Podunit\n";

// The reasons knobctl prints after "Invalid value X: " when a set argument is not read as an
// integer: kNotANumber for text such as 2abc, 1.5 or twelve, kLeadingZero for a number such as 01
// that starts with 0 but not with 0x.
const std::string kNotANumber = "not a number (an integer in decimal, or in hexadecimal after 0x)";
const std::string kLeadingZero =
    "a leading 0 could mean octal or decimal: write the number without it, or in hexadecimal after 0x";

// One row for Table: the arguments after the program name, then the exit status, stdout and stderr
// that must match exactly.
struct OneShot {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

// A private directory that serves as HOME, the config-0 store, and knobctl
// runs with that HOME.
class KnobctlSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path would make _home the absolute /home, so the test stops before it can
        // create anything there.
        ASSERT_FALSE(_dir.empty());
        _home = _dir + "/home";
        // mkdir must return 0, so a directory left behind under the same path fails SetUp instead
        // of being reused.
        ASSERT_EQ(::mkdir(_home.c_str(), 0700), 0);
    }

    void TearDown() override
    {
        // The test's own client is released while the store is still running; the store is stopped
        // after it.
        if (_box)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(_box);
        _store.Stop(SIGTERM, 5000);
    }

    void StartStore()
    {
        // The store's output goes to store.log, and knobctl is run only once the store prints
        // "serving config 0", within 10000. The outage test calls this a second time to bring up a
        // new store after stopping the first.
        ASSERT_TRUE(_store.Start({BuildProgram("tovik-configstore")}, _dir + "/store.log"));
        ASSERT_TRUE(WaitUntil([this] { return _store.Output().find("serving config 0") != std::string::npos; }, 10000))
            << _store.Output();
    }

    // This process's own client of the box's store: "another client".
    Config* Box()
    {
        // The client is made once and kept until TearDown. Descriptor table 0 is cleared and
        // filled before CreateConfig, so the client knows config 0's parameters. CreateConfig may
        // return null, which is why each caller asserts on Box().
        if (!_box) {
            DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
            table->clear();
            tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
            _box = ConfigFactoryImpl::GetInstance()->CreateConfig(kBoxURL, "");
        }
        return _box;
    }

    std::string WriteConfigrc(const std::string& text)
    {
        const std::string path = _home + "/.configrc";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before knobctl reads it. Each call replaces the whole file, and the path is returned
        // because knobctl's error lines start with it, as in "path:1: error: ...".
        std::ofstream(path) << text;
        return path;
    }

    ProgramResult Knobctl(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {BuildProgram("knobctl")};
        argv.insert(argv.end(), args.begin(), args.end());
        // Only HOME, TERM and INPUTRC are set here. HOME points knobctl at the private .configrc,
        // while TERM=dumb and INPUTRC=/dev/null keep the caller's terminal and readline settings
        // out of the output.
        return RunProgram(argv, {{"HOME", _home}, {"TERM", "dumb"}, {"INPUTRC", "/dev/null"}}, kRunMs);
    }

    void Table(const std::vector<OneShot>& rows)
    {
        // Rows run in order against the same stores, so a row sees what earlier rows set. For
        // example, the get after a refused set still expects the value from the last accepted set.
        for (const OneShot& row : rows) {
            std::string trace = "knobctl";
            for (const std::string& a : row.args)
                trace += " " + a;
            // Names the failing row, as in "knobctl -set eParamID_IPConfig 01", in gtest's failure
            // report.
            SCOPED_TRACE(trace);
            const ProgramResult r = Knobctl(row.args);
            EXPECT_EQ(r.status, row.status);
            EXPECT_EQ(r.out, row.out);
            EXPECT_EQ(r.err, row.err);
        }
    }

    // _tmp is declared before _dir, so it is constructed first and _dir can copy its path.
    tovik::test::TempDir _tmp{"knobctl-e2e"};
    const std::string _dir = _tmp.Path();
    std::string _home;
    ChildProcess _store;
    Config* _box = nullptr;
};

// The store, Portvane and one simulated converter that gets no wrapper, so
// every device slot stays empty.
class BoxSystemTest : public KnobctlSystemTest {
protected:
    void SetUp() override
    {
        // Order matters here: the store first, then the simulated converter, then the daemon,
        // which is given the converter's link path.
        KnobctlSystemTest::SetUp();
        StartStore();
        const std::string link = _dir + "/ttyCONV0";
        ASSERT_TRUE(_sim.Start({BuildProgram("tovik-convsim"), "--link", link, "--type", "7"}, _dir + "/sim.log"));
        // The daemon is given the link through PORTVANE_SERIAL_PORTS, so the test waits until the
        // simulator has created that path.
        ASSERT_TRUE(WaitUntil([&link] {
            struct stat st;
            return ::stat(link.c_str(), &st) == 0;
        }, 10000)) << _sim.Output();
        ASSERT_TRUE(
            _daemon.Start({BuildProgram("Portvane")}, _dir + "/portvane.log", {{"PORTVANE_SERIAL_PORTS", link}}));
        // This line in the daemon's log is the sign that it has looked at the converter and left
        // the slot empty; until then, config 1 may not be served.
        ASSERT_TRUE(WaitUntil([this] { return _daemon.Output().find("No mini found for pos") != std::string::npos; },
                              20000))
            << _daemon.Output();
    }

    void TearDown() override
    {
        // On failure the daemon's log is printed, since its output is otherwise lost with the
        // fixture.
        if (HasFailure())
            std::fprintf(stderr, "--- Portvane ---\n%s\n", _daemon.Output().c_str());
        // The daemon is stopped before the simulator it talks to; the base class then releases the
        // client and stops the store.
        _daemon.Stop(SIGTERM, 10000);
        _sim.Stop(SIGTERM, 5000);
        KnobctlSystemTest::TearDown();
    }

    ChildProcess _sim;
    ChildProcess _daemon;
};

// Rows depend on one another: IPConfig is set to 2, then to 1 through "1 (DHCP)", which shows that
// text after the number is accepted. Refused values such as 01, 8 and twelve must leave the last
// accepted value in place.
TEST_F(BoxSystemTest, OneShotTable)
{
    // Exit statuses checked here: 1 for an unknown name, 2 for a value that is invalid or refused,
    // 255 for a wrong number of arguments or --mapped, and 234 for a config id outside 0..4.
    // -describe and -dump of an unknown name instead print to stdout with status 0.
    Table({
        {{"-get", "eParamID_DeviceCount"}, 0, "0\n", ""},
        {{"-get", "DeviceCount"}, 1, "", "Get failed\nno parameter DeviceCount in config 0\n"},
        {{"-get", "eParamID_Bogus"}, 1, "", "Get failed\nno parameter eParamID_Bogus in config 0\n"},
        {{"-get", "eParamID_Device_1_CxnStatus"}, 0, "1\n", ""},
        {{"-get", "eParamID_IPAddress"}, 0, "192.168.0.2\n", ""},
        {{"-set", "eParamID_IPConfig", "0x2"}, 0, "true\n", ""},
        {{"-get", "eParamID_IPConfig"}, 0, "2\n", ""},
        {{"-dump", "eParamID_IPConfig"}, 0, "eParamID_IPConfig == 2 (Static Addr)\n", ""},
        {{"-set", "eParamID_SystemName", "box a"}, 0, "true\n", ""},
        {{"-get", "eParamID_SystemName"}, 0, "box a\n", ""},
        // Only a whole number in a form the shell reads alike is sent.
        {{"-set", "eParamID_IPConfig", "01"}, 2, "false\n", "Invalid value 01: " + kLeadingZero + "\n"},
        {{"-set", "eParamID_IPConfig", "2abc"}, 2, "false\n", "Invalid value 2abc: " + kNotANumber + "\n"},
        {{"-set", "eParamID_IPConfig", "1.5"}, 2, "false\n", "Invalid value 1.5: " + kNotANumber + "\n"},
        {{"-get", "eParamID_IPConfig"}, 0, "2\n", ""},
        {{"-set", "eParamID_IPConfig", "1 (DHCP)"}, 0, "true\n", ""},
        {{"-get", "eParamID_IPConfig"}, 0, "1\n", ""},
        // 8, which the box's table does not hold: refused with the reason.
        {{"-set", "eParamID_IPConfig", "8"}, 2, "false\n",
         "Set failed\n8 is not a value of parameter eParamID_IPConfig of config 0 (it holds 1, 2)\n"},
        {{"-get", "eParamID_IPConfig"}, 0, "1\n", ""},
        // A preset recall is marked do_not_validate: taken past its range;
        // a save, unmarked, is not.
        {{"-set", "eParamID_RegisterRecall", "11"}, 0, "true\n", ""},
        {{"-get", "eParamID_RegisterRecall"}, 0, "11\n", ""},
        {{"-set", "eParamID_RegisterSave", "11"}, 2, "false\n",
         "Set failed\n11 is not a value of parameter eParamID_RegisterSave of config 0 (it holds 1 to 10)\n"},
        {{"-set", "eParamID_IPConfig", "twelve"}, 2, "false\n", "Invalid value twelve: " + kNotANumber + "\n"},
        {{"-set", "IPConfig", "1"}, 1, "", "Set failed\nno parameter IPConfig in config 0\n"},
        {{"-set", "eParamID_Bogus", "1"}, 1, "", "Set failed\nno parameter eParamID_Bogus in config 0\n"},
        {{"-get"}, 255, "", ""},
        {{"-get", "a", "b"}, 255, "", ""},
        {{"-set", "eParamID_IPConfig"}, 255, "", ""},
        {{"-describe", "eParamID_DeviceCount"}, 0,
         "param: Device Count (eParamID_DeviceCount)\n"
         "min: 0\n"
         "max: 4\n"
         "default: 0\n"
         "adjust: 1\n"
         "scale: 1\n"
         "offset: 0\n"
         "precision: 0\n"
         "units: \n"
         "persistence: ephemeral\n"
         "presets: excluded\n"
         "factory reset: excluded\n"
         "classname: readonly\n",
         ""},
        {{"-describe", "Nope"}, 0, "Invalid paramID eParamID_Nope\n", ""},
        {{"-dump", "Nope"}, 0, "Invalid paramID eParamID_Nope\n", ""},
        {{"-h"}, 0, kUsage, ""},
        {{"--config", "5"}, 234, "", "Invalid config_id.  Range is 0 (main config) or 1..4\n"},
        {{"--config", "-1"}, 234, "", "Invalid config_id.  Range is 0 (main config) or 1..4\n"},
        {{"--mapped"}, 255, "", "main: --mapped requested, no mapper available\n"},
    });
}

TEST_F(BoxSystemTest, DumpOfEveryParameter)
{
    // With no name, or two words after it, every parameter is dumped.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-dump"}, std::vector<std::string>{"-dump", "a", "b"}}) {
        // The trace names the case by argument count: 1 for "-dump" and 3 for "-dump a b".
        SCOPED_TRACE(args.size());
        const ProgramResult r = Knobctl(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // The dump must begin with IPConfig, reading 1 (DHCP) in a new box.
        EXPECT_EQ(r.out.find("eParamID_IPConfig == 1 (DHCP)\n"), 0u) << r.out;
        // A parameter with no enumeration text still gets the space before the newline: "== 0 \n".
        EXPECT_NE(r.out.find("\neParamID_DeviceCount == 0 \n"), std::string::npos);
        EXPECT_NE(r.out.find("\neParamID_Device_4_CxnStatus == 1 (No Device)\n"), std::string::npos);
    }
}

TEST_F(BoxSystemTest, StartupFileRunsBeforeTheOneShot)
{
    WriteConfigrc("hex\n");
    // Each startup line is echoed before its output, and hex changes the display of the one-shot
    // that follows, so 1 prints as 0x1.
    Table({{{"-get", "eParamID_Device_1_CxnStatus"}, 0, "hex\n0x1\n", ""}});
    // Its failures are reported, and the one-shot still runs.
    const std::string path = WriteConfigrc("bogus\nhex\n");
    Table({{{"-get", "eParamID_DeviceCount"},
            0,
            "bogus\nUnknown command bogus\n" + path + ":1: error: failed command bogus\n0\n",
            ""}});
}

TEST_F(BoxSystemTest, ConfigOptionWithMoreArgumentsOpensTheShellOnTheBox)
{
    // With an argument after --config 2, no one-shot runs; the prompt checked below is config 0's.
    const ProgramResult r = Knobctl({"--config", "2", "-get"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("config 0 (BRISCO)# "), 0u) << r.out;
}

TEST_F(BoxSystemTest, EmptySlotIsServedByPortvaneWithNoParameters)
{
    // The start-up file stops at the failing get; the shell then starts.
    const std::string path = WriteConfigrc("params\nget CxnStatus\nexit\n");
    Table({{{"--config", "1"},
            0,
            "params\nget CxnStatus\nInvalid paramID eParamID_CxnStatus\n" + path +
                ":2: error: failed command get CxnStatus\nconfig 1 (None)# ",
            ""}});
}

// A value as knobctl(1)'s recipe writes it into the shell (printf 'set %s
// "%s"'): set exactly as written, blanks included; what the shell cannot
// read as one value is not sent. The one-shot takes its argument whole.
TEST_F(BoxSystemTest, TheShellSetsAQuotedValueExactlyAsWritten)
{
    // The hint that ends every error below.
    const std::string again = " (a value with blanks goes in double quotes)\n";
    const struct {
        const char* value;
        const char* said;
        std::string err;
        const char* held;
    } cases[] = {
        {" lead", "eParamID_PresetName_3 = \" lead\"\n", "", " lead"},
        {"  two  words  ", "eParamID_PresetName_3 = \"  two  words  \"\n", "", "  two  words  "},
        {" ", "eParamID_PresetName_3 = \" \"\n", "", " "},
        {"x\" y", "set failed\n", "set: text after the value of eParamID_PresetName_3: y\"" + again, " "},
        {"x\" \"y", "set failed\n", "set: text after the value of eParamID_PresetName_3: y" + again, " "},
    };
    // Opened before the loop so that each case can read the stored name through a second client
    // rather than through knobctl.
    ASSERT_NE(Box(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("value [") + c.value + "]");
        // With sh -c, the arguments after the script become $0 (knobctl's path) and $1 (the
        // value). The value reaches printf untouched by the test's own quoting, and the built line
        // is piped into knobctl's stdin.
        const ProgramResult r = RunProgram(
            {"/bin/sh", "-c", "printf 'set %s \"%s\"\\n' PresetName_3 \"$1\" | \"$0\"", BuildProgram("knobctl"),
             c.value},
            {{"HOME", _home}, {"TERM", "dumb"}, {"INPUTRC", "/dev/null"}}, kRunMs);
        // Even a set refused for trailing text leaves the status at 0. The last two cases expect "
        // " to be still held, which is the value left by the third case, so the cases must stay in
        // this order.
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_EQ(r.err, c.err);
        std::string held;
        EXPECT_TRUE(Box()->GetStringValue(tovikconfig::PresetNameParamID(3), held));
        EXPECT_EQ(held, c.held);
    }
    // The one-shot takes its argument whole, blanks at both ends included, with no quotes needed.
    Table({
        {{"-set", "eParamID_PresetName_3", " one shot "}, 0, "true\n", ""},
        {{"-get", "eParamID_PresetName_3"}, 0, " one shot \n", ""},
    });
}

// A readline session on a terminal: prompt, completion of names and of
// enumeration items, history, and a watch event from another client.
TEST_F(BoxSystemTest, InteractiveSessionOnATerminal)
{
    TerminalSession shell;
    // The same three variables as Knobctl(). TerminalSession runs knobctl as an interactive
    // session rather than with piped input.
    ASSERT_TRUE(shell.Start({BuildProgram("knobctl")}, {{"HOME", _home}, {"TERM", "dumb"}, {"INPUTRC", "/dev/null"}}));
    const int wait = 10000;
    ASSERT_TRUE(shell.WaitFor("config 0 (BRISCO)# ", wait)) << shell.Output();

    // A tab completes the name. The trailing space after DeviceCount shows that the completion was
    // unique.
    shell.Send("get DeviceCou\t");
    ASSERT_TRUE(shell.WaitFor("DeviceCount ", wait)) << shell.Output();
    shell.Send("\r");
    ASSERT_TRUE(shell.WaitFor("eParamID_DeviceCount == 0 ", wait)) << shell.Output();
    ASSERT_TRUE(shell.WaitFor("config 0 (BRISCO)# ", wait)) << shell.Output();

    // Ctrl-P brings the last line back.
    shell.Send("\x10\r");
    ASSERT_TRUE(shell.WaitFor("eParamID_DeviceCount == 0 ", wait)) << shell.Output();

    // A double tab lists every enumeration item of IPConfig. Then "2" plus a tab completes to "2
    // (Static Addr) ".
    shell.Send("set IPConfig \t\t");
    ASSERT_TRUE(shell.WaitFor("1 (DHCP)", wait)) << shell.Output();
    ASSERT_TRUE(shell.WaitFor("2 (Static Addr)", wait)) << shell.Output();
    shell.Send("2\t");
    ASSERT_TRUE(shell.WaitFor(" (Static Addr) ", wait)) << shell.Output();
    shell.Send("\r");
    ASSERT_TRUE(shell.WaitFor("eParamID_IPConfig = 2", wait)) << shell.Output();

    shell.Send("watch SystemName\r");
    // The reply to iswatched shows the watch is in place before the other client sets the name, so
    // the event cannot be missed.
    shell.Send("iswatched SystemName\r");
    ASSERT_TRUE(shell.WaitFor("eParamID_SystemName is watched", wait)) << shell.Output();
    ASSERT_NE(Box(), nullptr);
    // The change is made through the test's own client, not knobctl, so the event line must come
    // from the store.
    ASSERT_TRUE(Box()->SetStringValue(tovikconfig::eParamID_SystemName, "changed elsewhere"));
    ASSERT_TRUE(shell.WaitFor("event: eParamID_SystemName = \"changed elsewhere\"", wait)) << shell.Output();

    shell.Send("exit\r");
    EXPECT_EQ(shell.Wait(wait), 0) << shell.Output();
}

// A script piped into the shell across a store outage: while the store is
// away a read still prints what it always printed (0, ""), exit status
// included, but each says on standard error that the value is unknown.
TEST_F(KnobctlSystemTest, PipedShellAcrossAStoreOutage)
{
    StartStore();
    ASSERT_NE(Box(), nullptr);
    // These values differ from what a disconnected read prints (0 and ""), so the later output
    // shows which source answered.
    ASSERT_TRUE(Box()->SetIntegerValue(tovikconfig::eParamID_DeviceCount, 3));
    ASSERT_TRUE(Box()->SetStringValue(tovikconfig::eParamID_SystemName, "before"));

    const std::string fifo = _dir + "/commands";
    const std::string out = _dir + "/knobctl.out";
    const std::string err = _dir + "/knobctl.err";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both files exist before the spawn, so the written() waits below can read them from the
    // start.
    std::ofstream(out).flush();
    std::ofstream(err).flush();
    // Opened for both ends, so the shell's open never waits for a writer.
    const int commands = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(commands, 0);
    ChildProcess shell;
    ASSERT_TRUE(shell.Spawn({BuildProgram("knobctl")}, {{"HOME", _home}, {"TERM", "dumb"}, {"INPUTRC", "/dev/null"}},
                            {fifo, out, err, -1, false}));
    // True only if every byte of the lines was written in one call.
    const auto send = [commands](const std::string& lines) {
        return ::write(commands, lines.data(), lines.size()) == ssize_t(lines.size());
    };
    // Waits up to 10000 for text to appear anywhere in the file.
    const auto written = [](const std::string& path, const std::string& text) {
        return WaitUntil([&] { return tovik::test::ReadFile(path).find(text) != std::string::npos; }, 10000);
    };
    const std::string reads = "get DeviceCount\nget SystemName\n";

    ASSERT_TRUE(send(reads));
    ASSERT_TRUE(written(out, "eParamID_SystemName == \"before\"\n")) << tovik::test::ReadFile(out);
    EXPECT_NE(tovik::test::ReadFile(out).find("eParamID_DeviceCount == 3 \n"), std::string::npos);

    _store.Stop(SIGTERM, 5000);
    // The reads are sent only after the shell reports the loss, so they run while disconnected.
    ASSERT_TRUE(written(err, "(config 0) lost")) << tovik::test::ReadFile(err);
    // Later checks look only at output written after this point.
    const size_t before = tovik::test::ReadFile(out).size();
    ASSERT_TRUE(send(reads));
    ASSERT_TRUE(written(err, "paramlink: config 0 is not connected; eParamID_SystemName unknown\n"))
        << tovik::test::ReadFile(err);
    EXPECT_NE(tovik::test::ReadFile(err).find("paramlink: config 0 is not connected; eParamID_DeviceCount unknown\n"),
              std::string::npos);
    ASSERT_TRUE(written(out, "eParamID_SystemName == \"\"\n"));
    const std::string away = tovik::test::ReadFile(out).substr(before);
    // The prompt between the two results shows the lines are exactly what a connected shell prints
    // for 0 and "". The "unknown" notes go only to stderr.
    const std::string asBefore = "get DeviceCount\neParamID_DeviceCount == 0 \n"
                                 "config 0 (BRISCO)# get SystemName\neParamID_SystemName == \"\"\n";
    const size_t echoed = away.find("get DeviceCount\n");
    ASSERT_NE(echoed, std::string::npos) << away;
    EXPECT_EQ(away.substr(echoed, asBefore.size()), asBefore) << "what the shell printed before the library said more";

    // A new store: the shell's link comes back and reads it.
    StartStore();
    // knobctl reconnects by itself; the test's client must reconnect too before it can set
    // "after".
    ASSERT_TRUE(written(err, "(config 0) made again")) << tovik::test::ReadFile(err);
    ASSERT_TRUE(WaitUntil([this] { return ConfigConnected(Box()); }, 10000));
    ASSERT_TRUE(Box()->SetStringValue(tovikconfig::eParamID_SystemName, "after"));
    // After the next get, stderr must still match this snapshot, showing no new "unknown" lines
    // once connected.
    const std::string said = tovik::test::ReadFile(err);
    ASSERT_TRUE(send("get SystemName\n"));
    ASSERT_TRUE(written(out, "eParamID_SystemName == \"after\"\n")) << tovik::test::ReadFile(out);
    EXPECT_EQ(tovik::test::ReadFile(err), said) << "nothing more is unknown";

    ::close(commands);
    EXPECT_EQ(shell.Wait(10000), 0) << "the end of the script ends the shell as before";
}

// No store is ever started by this fixture, so every connection knobctl tries is refused unless a
// test starts one itself.
class NoStoreTest : public KnobctlSystemTest {};

TEST_F(NoStoreTest, ConnectionFailures)
{
    for (const OneShot& row : std::vector<OneShot>{
             {{"-get", "eParamID_DeviceCount"}, 234, "", "Unable to connect to config # 0\n"},
             // Config 1 is served by Portvane; its model is read from the box's store first.
             {{"--config", "1"}, 234, "",
              "Unable to connect to config # 1\n"
              "config 1 itself was not tried: knobctl reads its converter's model from the box's store (config 0 on "
              "port 43110) first, and that store cannot be reached\n"},
             // The missing mapper is reported before the missing connection.
             {{"--mapped"}, 255, "", "main: --mapped requested, no mapper available\n"},
         }) {
        const ProgramResult r = Knobctl(row.args);
        EXPECT_EQ(r.status, row.status) << row.args[0];
        EXPECT_EQ(r.out, row.out) << row.args[0];
        // After the store library's own line about the refused connection.
        ASSERT_GE(r.err.size(), row.err.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - row.err.size()), row.err);
    }
}

// The version needs no store.
TEST_F(NoStoreTest, VersionConnectsToNothing)
{
    const ProgramResult r = Knobctl({"--version"});
    EXPECT_EQ(r.status, 0);
    // rfind(..., 0) == 0 is a starts-with check.
    EXPECT_EQ(r.out.rfind("knobctl (Tovik) ", 0), 0u) << r.out;
    // The only newline must be the last character, so the output is exactly one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(NoStoreTest, ConverterStoreUnreachable)
{
    StartStore();
    ASSERT_NE(Box(), nullptr);
    // Slot 2's type is published, so reading the model succeeds, but nothing serves config 2, so
    // the connection still fails with 234.
    ASSERT_TRUE(Box()->SetIntegerValue(tovikconfig::DeviceTypeParamID(2), 20));
    const ProgramResult r = Knobctl({"--config", "2"});
    EXPECT_EQ(r.status, 234);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Unable to connect to config # 2\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("itself was not tried"), std::string::npos) << "the box's store answered: " << r.err;
}

// Where a converter's config comes from: each backend serves config 1 on
// port 43111 and publishes the slot's type in the box's store. A
// Portvane-backed converter joins the list once the daemon builds
// wrappers for a model.
class ConverterBackend {
public:
    virtual ~ConverterBackend() = default;
    // Must leave config 1 served and the slot's type written into the box, because knobctl reads
    // the type before it connects.
    virtual void Start(Config* box) = 0;
    virtual tovikconfig::ViveRode_t Model() const = 0;
    // The text knobctl shows in the config 1 prompt.
    virtual std::string ModelName() const = 0;
    // Makes the converter's own store forget its parameters, so it refuses
    // every set.
    virtual void ForgetParameters() = 0;
};

// libparamlink's server in this process, with the model's table.
class TestServerBackend : public ConverterBackend {
public:
    void Start(Config* box) override
    {
        // The table and values are in place before the server starts, so the first client sees the
        // full model.
        Fill(Model());
        _server.reset(new velora::stackline::config::access::SocketServer(43111));
        ASSERT_TRUE(_server->Initialize());
        ASSERT_TRUE(_server->Start());
        // Publishes Model() as slot 1's type in the box's store.
        ASSERT_TRUE(box->SetIntegerValue(tovikconfig::DeviceTypeParamID(1), int(Model())));
    }
    tovikconfig::ViveRode_t Model() const override { return 20; }
    std::string ModelName() const override { return "Quastel"; }
    // Refills table 1 with model argument 0, which leaves the in-process store without this
    // model's parameters.
    void ForgetParameters() override { Fill(0); }

private:
    // The model's table, each value at its factory default: the store keeps
    // its values for the life of this process, so each case starts from
    // what a fresh converter's store holds, whatever cases came before.
    static void Fill(tovikconfig::ViveRode_t model)
    {
        // Table 1 is cleared first so that descriptors from an earlier Fill do not remain.
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(1);
        table->clear();
        tovikconfig::TovikConfig::AddParamDescriptors(table, model);
        Config* store = ConfigFactoryImpl::GetInstance()->CreateConfig("local://configid=1", "");
        ASSERT_NE(store, nullptr);
        std::string refused;
        // PutFactoryDefaults writes each default through a local client and collects the names it
        // refused into refused, which is shown on failure.
        EXPECT_TRUE(tovik::test::PutFactoryDefaults(store, table, &refused)) << refused;
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(store);
    }

    // Destroyed with the backend in the fixture's TearDown, before the box's client and store are
    // released.
    std::unique_ptr<velora::stackline::config::access::SocketServer> _server;
};

std::unique_ptr<ConverterBackend> MakeBackend(const std::string& name)
{
    if (name == "TestServer")
        return std::unique_ptr<ConverterBackend>(new TestServerBackend);
    // Returns null for an unknown name, so a name added to INSTANTIATE_TEST_SUITE_P without a case
    // here fails at SetUp.
    return nullptr;
}

class ConverterConfigTest : public KnobctlSystemTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        KnobctlSystemTest::SetUp();
        StartStore();
        // The box's client is needed before the backend starts, because Start writes the slot's
        // type through it.
        ASSERT_NE(Box(), nullptr);
        _backend = MakeBackend(GetParam());
        ASSERT_NE(_backend, nullptr);
        _backend->Start(Box());
    }

    void TearDown() override
    {
        // The backend, and with it the server, goes before the base TearDown stops the store.
        _backend.reset();
        KnobctlSystemTest::TearDown();
    }

    std::unique_ptr<ConverterBackend> _backend;
};

TEST_P(ConverterConfigTest, ConfigrcDrivesTheConverterConfig)
{
    WriteConfigrc(
        "get CxnStatus\n"
        "set CxnStatus 3\n"
        "get eParamID_CxnStatus\n"
        "hex\n"
        "get CxnStatus\n"
        "exit\n"
        "get CxnStatus\n");
    // The set is echoed and applied, and "hex" changes the next get to 0x3. exit ends the run, so
    // the last line of the file is never echoed.
    Table({{{"--config", "1"},
            0,
            "get CxnStatus\n"
            "eParamID_CxnStatus == 1 (No Device)\n"
            "set CxnStatus 3\n"
            "eParamID_CxnStatus = 3\n"
            "get eParamID_CxnStatus\n"
            "eParamID_CxnStatus == 3 (Connection to module failed: (Unknown device))\n"
            "hex\n"
            "get CxnStatus\n"
            "eParamID_CxnStatus == 0x3 (Connection to module failed: (Unknown device))\n"
            "exit\n",
            ""}});
    // The box's store is untouched by the converter's set.
    EXPECT_EQ(Box()->GetIntegerValue(tovikconfig::DeviceCxnStatusParamID(1)), 1);
}

TEST_P(ConverterConfigTest, ThePromptNamesTheModel)
{
    const ProgramResult r = Knobctl({"--config", "1"});
    EXPECT_EQ(r.status, 0);
    // The prompt must begin the output, carrying the backend's model name.
    EXPECT_EQ(r.out.find("config 1 (" + _backend->ModelName() + ")# "), 0u) << r.out;
}

TEST_P(ConverterConfigTest, DescribeAndWatchThroughTheStartupFile)
{
    WriteConfigrc("describe CxnStatus\nwatch CxnStatus\nwatches\nexit\n");
    const ProgramResult r = Knobctl({"--config", "1"});
    EXPECT_EQ(r.status, 0);
    // describe prints the parameter header first, then the item count and each item; 15 items with
    // "Connected to module (0)" are checked.
    EXPECT_EQ(r.out.find("describe CxnStatus\nparam: Device Connection Status (eParamID_CxnStatus)\n"), 0u)
        << r.out;
    EXPECT_NE(r.out.find("enum count: 15\nenum: Connected to module (0)\n"), std::string::npos) << r.out;
    // watches lists the watch just added in the same session.
    EXPECT_NE(r.out.find("\nwatch CxnStatus\nwatches\nwatching eParamID_CxnStatus\nexit\n"), std::string::npos)
        << r.out;
}

TEST_P(ConverterConfigTest, AStoreThatRefusesTheSet)
{
    _backend->ForgetParameters();
    const std::string path = WriteConfigrc("set CxnStatus 3\n");
    const ProgramResult r = Knobctl({"--config", "1"});
    EXPECT_EQ(r.status, 0);
    // The failure leaves the exit status at 0, as with other startup-file errors; stdout has "set
    // failed" and the line reference.
    EXPECT_EQ(r.out.find("set CxnStatus 3\nset failed\n" + path + ":1: error: failed command set CxnStatus 3\n"),
              0u)
        << r.out;
    // The store's reason, on a line of its own.
    EXPECT_EQ(r.err, "config 1 has no parameter 0x00800000\n");
}

// The backends under test, each built by MakeBackend from this name.
INSTANTIATE_TEST_SUITE_P(Backends, ConverterConfigTest, ::testing::Values("TestServer"));

} // namespace
} // namespace knobtest
