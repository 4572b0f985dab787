// Reading a simulated converter's log: which run of commands is the
// configuration timer's, told by its pause after the change's own run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simlog.h"

using tovik::test::SimCommand;
using tovik::test::SimCommands;
using tovik::test::TimerBeganSince;
using tovik::test::TimerRereadSince;

namespace {

// The period the cases are judged by: a run counts as the timer's only when it began at least half
// of it, 1000 ms, after the run before it.
const int kTimerMs = 2000;
// Only the status read (0x9E) and the configuration reread (0x8C) matter to the functions under
// test; kWrite and kStream stand for any other command.
const int kStatus = 0x9E, kWrite = 0x88, kRead = 0x8C, kStream = 0x9D;

TEST(SimLogTest, CommandsAreReadFromTheVerboseLines)
{
    // Only the "#index +ms 0xcode:" lines become commands; the banner, status and config dump
    // lines between them are skipped, and the code is written in lower-case hex.
    const std::string output = "tovik-convsim: type 5 serving /dev/pts/1 at /tmp/x\n"
                               "#1 +12ms 0x80: 80 00 03 -> C0 00 05 00 01\n"
                               "status 0-63: 00\n"
                               "#2 +2050ms 0x9e: 9E 00 0A -> (nothing)\n"
                               "config 0/0: D0 21\n";
    const std::vector<SimCommand> commands = SimCommands(output);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].code, 0x80);
    EXPECT_EQ(commands[0].atMs, 12);
    EXPECT_EQ(commands[1].code, kStatus);
    EXPECT_EQ(commands[1].atMs, 2050);
}

// Example: in the second case the write at 11000 began 2000 ms after the run at 9000, past 1000,
// so the timer began. In the fourth case the write at 9200 began only 200 ms after it, so it still
// belongs to the change's run.
TEST(SimLogTest, TheTimersRunFollowsTheChangesOwnRunAfterAPause)
{
    // The mark is at index 2 in every case: what came before it is history.
    const struct {
        const char* name;
        std::vector<SimCommand> commands;
        bool began;
        bool reread;
    } cases[] = {
        {"the change's own run after a long idle spell is not the timer's",
         {{kWrite, 0}, {kStatus, 500}, {kStream, 9000}, {kRead, 9001}, {kStatus, 9002}},
         false, false},
        {"a run after a pause behind the change's run is the timer's, its reread done at a status read",
         {{kWrite, 0}, {kStatus, 500}, {kStream, 9000}, {kStatus, 9500}, {kWrite, 11000}, {kRead, 11001},
          {kStatus, 11002}},
         true, true},
        {"begun and rereading, no status read after it yet",
         {{kWrite, 0}, {kStatus, 500}, {kStream, 9000}, {kStatus, 9500}, {kWrite, 11000}, {kRead, 11001}},
         true, false},
        {"a short pause is the change's run going on",
         {{kWrite, 0}, {kStatus, 500}, {kStream, 9000}, {kStatus, 9100}, {kWrite, 9200}, {kRead, 9201},
          {kStatus, 9202}},
         false, false},
        {"a timer's run that does not reread",
         {{kWrite, 0}, {kStatus, 500}, {kStream, 9000}, {kStatus, 9500}, {kWrite, 11000}, {kStatus, 11002}},
         true, false},
        {"nothing after the mark", {{kWrite, 0}, {kStatus, 500}}, false, false},
    };
    // The mark at index 2 leaves the write at 0 and the status read at 500 out of every case.
    for (const auto& c : cases) {
        // Labels any failing expectation with the case's name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimerBeganSince(c.commands, 2, kTimerMs), c.began);
        EXPECT_EQ(TimerRereadSince(c.commands, 2, kTimerMs), c.reread);
    }
}

} // namespace
