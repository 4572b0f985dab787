// Every tool we install, and the daemon, as a program: --help on standard
// output with a first line saying what the tool is for, --version, misuse
// named on standard error with status 2, option values after '=' or as the
// next word, and failures that end non-zero. Portvane answers --help and
// --version without starting: in a network namespace of its own, should it
// start all the same.
#include "childprocess.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using tovik::test::BuildProgram;
using tovik::test::ChildProcess;
using tovik::test::ProgramResult;
using tovik::test::RunProgram;

// Each program run is allowed up to 20 seconds.
const int kWaitMs = 20000;

const std::vector<std::string>& Tools()
{
    // The daemon is run with the same checks as the installed tools.
    static const std::vector<std::string> tools = {"tovik-configstore", "tovik-storedump", "tovik-descdump",
                                                   "tovik-convsim", "Portvane"};
    return tools;
}

ProgramResult RunTool(const std::string& tool, std::vector<std::string> args)
{
    // The built program's path becomes the first word of the command line.
    args.insert(args.begin(), BuildProgram(tool));
    return RunProgram(args, {}, kWaitMs);
}

std::string FirstLine(const std::string& text)
{
    // With no newline, find gives npos and substr keeps the whole text, so one-line output is its
    // own first line.
    return text.substr(0, text.find('\n'));
}

TEST(ToolCommandLines, HelpSaysWhatTheToolIsForThenHowToUseIt)
{
    for (const std::string& tool : Tools()) {
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(tool + " " + help);
            const ProgramResult r = RunTool(tool, {help});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            const std::string purpose = FirstLine(r.out);
            // More than 20 characters rules out an empty line or a bare tool name.
            EXPECT_GT(purpose.size(), 20u) << r.out;
            // "sage" matches both "Usage" and "usage", so the purpose line cannot be a usage line.
            EXPECT_EQ(purpose.find("sage"), std::string::npos) << "the first line is the purpose: " << purpose;
            // The purpose line must end with a full stop.
            EXPECT_EQ(purpose.back(), '.') << purpose;
            // The usage line must start a later line, naming the tool and then a space.
            EXPECT_NE(r.out.find("\nUsage: " + tool + " "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
        }
    }
}

TEST(ToolCommandLines, VersionNamesTheToolAndTheRelease)
{
    for (const std::string& tool : Tools()) {
        SCOPED_TRACE(tool);
        const ProgramResult r = RunTool(tool, {"--version"});
        EXPECT_EQ(r.status, 0);
        // rfind with position 0 returning 0 is a prefix test: the output starts with the tool
        // name, then " (Tovik) ".
        EXPECT_EQ(r.out.rfind(tool + " (Tovik) ", 0), 0u) << r.out;
        // The only newline is the last character, so the output is exactly one line.
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST(ToolCommandLines, MisuseIsNamedOnStandardErrorWithStatus2)
{
    struct Case {
        std::string tool;
        std::vector<std::string> args;
        std::string said;
    };
    // Each case pairs a misuse with the message, without the tool prefix and the hint line, that
    // it must produce. The cases cover unknown options, missing and bad values, and surplus
    // operands for every tool.
    const std::vector<Case> cases = {
        {"tovik-configstore", {"--bogus"}, "unknown option '--bogus'"},
        {"tovik-configstore", {"--port"}, "option '--port' needs a value"},
        {"tovik-configstore", {"--port=70000"}, "bad port '70000' (0 to 65535)"},
        {"tovik-configstore", {"-p", "x"}, "bad port 'x' (0 to 65535)"},
        {"tovik-configstore", {"43110"}, "unexpected argument '43110'"},
        {"tovik-storedump", {"--model"}, "unknown option '--model'"},
        {"tovik-storedump", {"a", "b"}, "more than one URL"},
        {"tovik-descdump", {}, "a model number is needed"},
        {"tovik-descdump", {"1", "2"}, "one model number only"},
        {"tovik-descdump", {"six"}, "bad model number 'six'"},
        {"tovik-descdump", {"-1"}, "unknown option '-1'"},
        {"tovik-descdump", {"--serial-file=/x", "1"}, "unknown option '--serial-file'"},
        {"tovik-convsim", {"--type", "5"}, "--link PATH is required"},
        {"tovik-convsim", {"--link=/tmp/x", "--type=256"}, "--type needs a number 0..255"},
        {"tovik-convsim", {"--link=/tmp/x", "--fault=boom"}, "bad value for --fault: boom"},
        {"Portvane", {"--bogus"}, "unknown option '--bogus'"},
        {"Portvane", {"now"}, "unexpected argument 'now'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + testing::PrintToString(c.args));
        const ProgramResult r = RunTool(c.tool, c.args);
        // Misuse always ends with status 2 and prints nothing on standard output.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Example: tovik-descdump with "six" must print "tovik-descdump: bad model number 'six'",
        // then "Try 'tovik-descdump --help' for more information.".
        EXPECT_EQ(r.err, c.tool + ": " + c.said + "\nTry '" + c.tool + " --help' for more information.\n");
    }
}

TEST(ToolCommandLines, DescdumpFailsForAModelWithoutATable)
{
    // Model 99 lies outside the known 0 to 23. It is a failure with status 1, not misuse with
    // status 2, and the result line is still printed.
    const ProgramResult unknown = RunTool("tovik-descdump", {"99"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "model 99 result false count 0\n");
    EXPECT_EQ(unknown.err, "tovik-descdump: no complete descriptor table for model 99 (0 to 23 are known)\n");

    // "0x1" is read as model 1, so the model number may be written in hex.
    const ProgramResult box = RunTool("tovik-descdump", {"0x1"});
    EXPECT_EQ(box.status, 0) << box.err;
    EXPECT_EQ(FirstLine(box.out).rfind("model 1 result true count ", 0), 0u) << FirstLine(box.out);
    EXPECT_EQ(box.err, "");
}

// The store serves on the port given either way; port 0 lets the system
// pick a free one, so this needs no private network.
TEST(ToolCommandLines, ConfigstorePortTakesBothSpellings)
{
    // The same port in its three spellings: after '=', as the next word, and joined to the short
    // option.
    for (const std::vector<std::string>& port : {std::vector<std::string>{"--port=0"},
                                                 std::vector<std::string>{"--port", "0"},
                                                 std::vector<std::string>{"-p0"}}) {
        SCOPED_TRACE(testing::PrintToString(port));
        std::vector<std::string> argv{BuildProgram("tovik-configstore")};
        argv.insert(argv.end(), port.begin(), port.end());
        ChildProcess store;
        ASSERT_TRUE(store.StartPiped(argv));
        std::string line;
        ASSERT_TRUE(store.WaitForLine("serving config 0 on port ", kWaitMs, &line));
        // The announced port must be the one the system picked, not the 0 that was asked for.
        EXPECT_NE(line, "configstore: serving config 0 on port 0") << "the port the system picked";
        // A SIGTERM stop must end the store with status 0.
        EXPECT_EQ(store.Stop(SIGTERM, kWaitMs), 0);
    }
}

TEST(ToolCommandLines, ConvsimLinkAfterEquals)
{
    tovik::test::TempDir dir("convsim-args");
    ChildProcess sim;
    // Both --link and --type are given their values after '='.
    ASSERT_TRUE(sim.StartPiped({BuildProgram("tovik-convsim"), "--link=" + dir.File("tty"), "--type=19"}));
    std::string line;
    ASSERT_TRUE(sim.WaitForLine("serving", kWaitMs, &line));
    // The serving line must show the type that was given and the link path.
    EXPECT_NE(line.find("type 19 serving"), std::string::npos) << line;
    EXPECT_NE(line.find(dir.File("tty")), std::string::npos) << line;
    EXPECT_EQ(sim.Stop(SIGTERM, kWaitMs), 0);
}

} // namespace
