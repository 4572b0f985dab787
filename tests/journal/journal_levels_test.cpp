// The programs' lines in the journal: with JOURNAL_STREAM naming their
// output file each line carries its level; with it naming another stream,
// or unset, the file holds what it always did.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "portvanerig.h"
#include "tempdir.h"

using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::JournalStreamFor;
using tovik::test::StopAsSystemdWould;
using tovik::test::TempDir;
using tovik::test::WaitUntil;

namespace {

// Splits captured output at newlines, dropping each newline; a last line with no newline is still
// kept, and a trailing newline adds no empty element, so "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Looks for the text anywhere in what the program has written so far; WaitUntil polls it until it
// is found or the case's time runs out.
bool Holds(const ChildProcess& program, const std::string& text)
{
    return program.Output().find(text) != std::string::npos;
}

class JournalLevelsTest : public ::testing::Test {
protected:
    // An empty temporary directory path fails the case before any program is started or any file
    // is named under it.
    void SetUp() override { ASSERT_FALSE(_dir.Path().empty()); }

    TempDir _dir;
};

TEST_F(JournalLevelsTest, StoreLinesCarryTheirLevel)
{
    const std::string log = _dir.File("store.log");
    // The JOURNAL_STREAM value that names this log file as the program's output; an empty result
    // fails the case, because the store would then never see its own stream named.
    const std::string named = JournalStreamFor(log);
    ASSERT_FALSE(named.empty());
    ChildProcess store;
    ASSERT_TRUE(store.Start({BuildProgram("tovik-configstore")}, log, {{"JOURNAL_STREAM", named}}));
    ASSERT_TRUE(WaitUntil([&] { return Holds(store, "serving config 0"); }, CaseLeftMs())) << store.Output();

    // A second store on the same port: the store library's line and the
    // program's own.
    const std::string secondLog = _dir.File("second.log");
    const std::string secondNamed = JournalStreamFor(secondLog);
    ChildProcess second;
    ASSERT_TRUE(second.Start({BuildProgram("tovik-configstore")}, secondLog, {{"JOURNAL_STREAM", secondNamed}}));
    // The second store cannot bind the port the first already holds, so it must exit with status 1
    // by itself rather than being stopped.
    EXPECT_EQ(second.Wait(CaseLeftMs()), 1);
    // An exact match: the library's warning at level 4 must come before the program's error at
    // level 3, and any other line fails the case.
    EXPECT_EQ(second.Output(), "<4>paramlink: port 43110 is in use\n<3>configstore: cannot serve on port 43110\n");

    // SIGTERM must end the store cleanly (status 0), and its last line names signal 15 at info
    // level.
    EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
    EXPECT_EQ(store.Output(),
              "<6>configstore: serving config 0 on port 43110\n<6>configstore: stopping on signal 15\n");
}

TEST_F(JournalLevelsTest, StoreLinesElsewhereAreUnchanged)
{
    const std::string log = _dir.File("store.log");
    const std::string named = JournalStreamFor(log);
    ASSERT_FALSE(named.empty());
    // Another stream named (a program run from the service with its output
    // redirected), then none.
    for (const std::string& other : {std::string("1:1"), named + "1", std::string()}) {
        ChildProcess store;
        const ChildProcess::Environment env = {{"JOURNAL_STREAM", other}};
        ASSERT_TRUE(
            store.Start({BuildProgram("tovik-configstore")}, log, other.empty() ? ChildProcess::Environment{} : env));
        ASSERT_TRUE(WaitUntil([&] { return Holds(store, "serving config 0"); }, CaseLeftMs())) << store.Output();
        EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
        EXPECT_EQ(store.Output(), "configstore: serving config 0 on port 43110\nconfigstore: stopping on signal 15\n")
            << other;
    }
}

// A state file the store cannot take: each reason and where the file went
// at the journal's error level, the rest as info.
TEST_F(JournalLevelsTest, StateFileProblemsAreErrors)
{
    const std::string state = _dir.File("state");
    // A fresh directory for --state-dir; mkdir fails if the path already exists, which stops the
    // case.
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    {
        ChildProcess write;
        ASSERT_TRUE(write.Start({"/bin/sh", "-c", "printf 'not a state file\\n' >" + state + "/config0.state"},
                                _dir.File("write.log")));
        // The writer must have finished before the store starts, so the store finds the whole bad
        // file.
        ASSERT_EQ(write.Wait(CaseLeftMs()), 0);
    }
    const std::string log = _dir.File("store.log");
    const std::string named = JournalStreamFor(log);
    ASSERT_FALSE(named.empty());
    ChildProcess store;
    ASSERT_TRUE(store.Start({BuildProgram("tovik-configstore"), "--state-dir", state}, log, {{"JOURNAL_STREAM", named}}));
    ASSERT_TRUE(WaitUntil([&] { return Holds(store, "serving config 0"); }, CaseLeftMs())) << store.Output();
    EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
    const std::vector<std::string> lines = Lines(store.Output());
    // Four lines: the reason, where the file was kept, then the two usual info lines; any extra
    // line means a level or message changed.
    ASSERT_EQ(lines.size(), 4u) << store.Output();
    const std::string file = state + "/config0.state";
    EXPECT_EQ(lines[0], "<3>configstore: state file " + file +
                            ": line 1: not a state file: the first line is not \"tovik-configstore state 1\"");
    // rfind with position 0 tests only for this prefix, because the name after ".bad-" is not
    // fixed.
    EXPECT_EQ(lines[1].rfind("<3>configstore: state file " + file + " kept as " + file + ".bad-", 0), 0u)
        << lines[1];
    EXPECT_EQ(lines[2], "<6>configstore: serving config 0 on port 43110");
    EXPECT_EQ(lines[3], "<6>configstore: stopping on signal 15");
}

// Portvane without a store and without converters: its Qt messages (a
// warning as root, debug lines) and the store library's lines.
TEST_F(JournalLevelsTest, PortvaneLinesCarryTheirLevel)
{
    const std::string log = _dir.File("portvane.log");
    const std::string named = JournalStreamFor(log);
    ASSERT_FALSE(named.empty());
    const std::string wanted = "<7>Error connecting to main config";
    std::string journalOutput;
    {
        ChildProcess portvane;
        ASSERT_TRUE(portvane.Start({BuildProgram("Portvane")}, log,
                                   {{"JOURNAL_STREAM", named}, {"PORTVANE_SERIAL_PORTS", _dir.File("tty0")}}));
        EXPECT_TRUE(WaitUntil([&] { return Holds(portvane, wanted); }, CaseLeftMs())) << portvane.Output();
        StopAsSystemdWould(portvane);
        journalOutput = portvane.Output();
    }
    const std::vector<std::string> lines = Lines(journalOutput);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        // A line counts as leveled only as "<d>" with d one of 3, 4, 6 or 7; "<5>x", or a line
        // shorter than three characters, fails.
        const bool leveled = line.size() >= 3 && line[0] == '<' && line[2] == '>' &&
                             std::string("3467").find(line[1]) != std::string::npos;
        EXPECT_TRUE(leveled) << line;
    }
    EXPECT_NE(journalOutput.find("<7>Server started\n"), std::string::npos) << journalOutput;
    // The root warning is checked only when the test runs as root; otherwise the first line is
    // something else.
    if (::getuid() == 0) {
        EXPECT_EQ(lines.front(), "<4>This application will not run properly as root.");
    }
    EXPECT_NE(journalOutput.find("<4>paramlink: "), std::string::npos) << journalOutput;

    // Unset: the same lines without a level.
    ChildProcess portvane;
    ASSERT_TRUE(portvane.Start({BuildProgram("Portvane")}, log, {{"PORTVANE_SERIAL_PORTS", _dir.File("tty0")}}));
    EXPECT_TRUE(WaitUntil([&] { return Holds(portvane, "Error connecting to main config"); }, CaseLeftMs()))
        << portvane.Output();
    StopAsSystemdWould(portvane);
    const std::vector<std::string> plain = Lines(portvane.Output());
    ASSERT_FALSE(plain.empty());
    for (const std::string& line : plain)
        EXPECT_NE(line.rfind('<', 0), 0u) << line;
    // Both runs must begin with the same message: "<4>" plus "This application will not run
    // properly as root." rebuilds the leveled first line.
    EXPECT_EQ("<" + std::string(1, lines.front()[1]) + ">" + plain.front(), lines.front());
}

} // namespace
