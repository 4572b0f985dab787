// The shared option reader on argument lists: both value spellings,
// abbreviations, operands anywhere, and every kind of misuse named.
#include "toolcli.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>
#include <vector>

#include "blockstopsignals.h"

namespace {

// A long-only key above the range of short option characters, so --name has no short form.
constexpr int kName = 0x101;

const std::vector<option>& Options()
{
    // --no-color and --no-check share the prefix "--no", which makes that abbreviation ambiguous.
    static const std::vector<option> options = {
        toolcli::HelpOption(),
        toolcli::VersionOption(),
        {"port", required_argument, nullptr, 'p'},
        {"verbose", no_argument, nullptr, 'v'},
        {"name", required_argument, nullptr, kName},
        {"no-color", no_argument, nullptr, 0x102},
        {"no-check", no_argument, nullptr, 0x103},
    };
    return options;
}

struct Parsed {
    bool ok = false;
    std::string seen; // "key=value " per option, in order
    std::vector<std::string> operands;
    std::string error;
};

Parsed Parse(const std::vector<std::string>& args, bool takesOperands = true)
{
    Parsed p;
    // Refuses a port that does not parse, with the bad value in the message. Every other option is
    // accepted.
    auto handle = [&p](int key, const char* value, std::string* error) {
        if (key == 'p') {
            int port = 0;
            if (!toolcli::ParsePort(value, &port)) {
                *error = std::string("bad port '") + value + "'";
                return false;
            }
        }
        // Only accepted options are recorded. An option without a value is recorded as "-".
        p.seen += std::to_string(key) + "=" + (value ? value : "-") + " ";
        return true;
    };
    // Passing no operand vector makes any operand a refusal, as the "stray" case shows.
    p.ok = toolcli::ParseOptions(args, Options(), handle, takesOperands ? &p.operands : nullptr, &p.error);
    return p;
}

std::string Key(int key, const char* value)
{
    // Example: Key('p', "7") is "112=7 ", the form Parse records.
    return std::to_string(key) + "=" + value + " ";
}

TEST(ParseOptions, AcceptedCommandLines)
{
    struct Case {
        std::vector<std::string> args;
        std::string seen;
        std::vector<std::string> operands;
    };
    // Example cases: "-vh" runs two short options bundled in one word, and "--po=8" abbreviates
    // --port. "--name=" gives an empty value, recorded as "" rather than "-". "--" makes every
    // later word an operand, and a lone "-" is an operand too.
    const std::vector<Case> cases = {
        {{}, "", {}},
        {{"--port", "43110"}, Key('p', "43110"), {}},
        {{"--port=43110"}, Key('p', "43110"), {}},
        {{"-p", "7"}, Key('p', "7"), {}},
        {{"-p7"}, Key('p', "7"), {}},
        {{"--po=8"}, Key('p', "8"), {}},
        {{"-vh"}, Key('v', "-") + Key('h', "-"), {}},
        {{"--version"}, Key(toolcli::kVersionKey, "-"), {}},
        {{"--name", "a b", "--name=", "x"}, Key(kName, "a b") + Key(kName, ""), {"x"}},
        {{"one", "-v", "two"}, Key('v', "-"), {"one", "two"}},
        {{"--", "-v", "--port"}, "", {"-v", "--port"}},
        {{"-"}, "", {"-"}},
    };
    for (const Case& c : cases) {
        // Operands may come before, between or after options, and they keep their order.
        const Parsed p = Parse(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.seen, c.seen);
        EXPECT_EQ(p.operands, c.operands);
    }
}

TEST(ParseOptions, MisuseIsNamed)
{
    struct Case {
        std::vector<std::string> args;
        bool takesOperands;
        std::string error;
    };
    // Example: "-vx" accepts -v, then stops at -x, so the error names '-x'.
    const std::vector<Case> cases = {
        {{"--bogus"}, true, "unknown option '--bogus'"},
        {{"--bogus=1"}, true, "unknown option '--bogus'"},
        {{"-x"}, true, "unknown option '-x'"},
        {{"-vx"}, true, "unknown option '-x'"},
        {{"--port"}, true, "option '--port' needs a value"},
        {{"-p"}, true, "option '-p' needs a value"},
        {{"--help=yes"}, true, "option '--help' takes no value"},
        {{"--verbose=1"}, true, "option '--verbose' takes no value"},
        {{"--no"}, true, "unknown option '--no'"}, // ambiguous: --no-color or --no-check
        {{"--port", "x"}, true, "bad port 'x'"},
        {{"--port=70000"}, true, "bad port '70000'"},
        {{"--port=-1"}, true, "bad port '-1'"},
        {{"--port="}, true, "bad port ''"},
        {{"stray"}, false, "unexpected argument 'stray'"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args, c.takesOperands);
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Any refusal makes the call return false.
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(ParseOptions, EachCallStartsAfresh)
{
    // getopt keeps state between calls; a refused line must not leak into
    // the next one.
    EXPECT_FALSE(Parse({"-vx", "--port"}).ok);
    // "--port" must take "1" as its value here, even though the line before ended on an unfinished
    // "--port".
    const Parsed p = Parse({"--port", "1", "rest"});
    EXPECT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.seen, Key('p', "1"));
    EXPECT_EQ(p.operands, std::vector<std::string>{"rest"});
}

TEST(ParsePort, Range)
{
    // Starts at -1, so reading 0 shows that a successful parse writes the port.
    int port = -1;
    EXPECT_TRUE(toolcli::ParsePort("0", &port));
    EXPECT_EQ(port, 0);
    EXPECT_TRUE(toolcli::ParsePort("65535", &port));
    EXPECT_EQ(port, 65535);
    // Refused: a value past 65535, an empty one, a sign, a leading space, trailing characters,
    // hex, and a number too long for any integer.
    for (const char* bad : {"65536", "", "+1", " 1", "1x", "0x10", "99999999999999999999"})
        EXPECT_FALSE(toolcli::ParsePort(bad, &port)) << bad;
}

TEST(VersionLine, NamesProgramAndVersion)
{
    const std::string line = toolcli::VersionLine("tovik-x");
    EXPECT_EQ(line.rfind("tovik-x (Tovik) ", 0), 0u) << line;
    // The release must follow the prefix.
    EXPECT_GT(line.size(), std::string("tovik-x (Tovik) ").size());
}

// The stop signals are held for the thread that waits for them: blocked
// in the calling thread (here one of its own, so the test's mask stays as
// it is), pending until taken from the set returned, and nothing else.
TEST(BlockStopSignals, HoldsTermAndIntForTheWaiter)
{
    // Runs in a thread of its own, so the blocked mask changes only for that thread and ends with
    // it.
    std::thread([] {
        const sigset_t set = toolcli::BlockStopSignals();
        sigset_t blocked;
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        for (int sig : {SIGTERM, SIGINT}) {
            EXPECT_EQ(sigismember(&set, sig), 1) << sig;
            EXPECT_EQ(sigismember(&blocked, sig), 1) << sig;
            // Sent to this thread alone; being blocked, the signal stays pending instead of ending
            // the process.
            ASSERT_EQ(pthread_kill(pthread_self(), sig), 0);
            // A zero time-out means sigtimedwait takes only a signal already pending, returning
            // its number instead of waiting.
            const timespec none{0, 0};
            EXPECT_EQ(sigtimedwait(&set, nullptr, &none), sig);
        }
        // The set holds the two stop signals and none of these.
        for (int sig : {SIGHUP, SIGPIPE, SIGUSR1})
            EXPECT_EQ(sigismember(&set, sig), 0) << sig;
    }).join();
}

} // namespace
