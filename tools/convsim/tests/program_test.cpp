// The tovik-convsim program: options, serving, verbose log, signals, exit.
#include "childprocess.h"
#include "framing.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace convsimtest;
using tovik::test::PathExists;
using tovik::test::ReadFile;

namespace {

// Resolves the built tovik-convsim executable; the result serves as argv[0] for Child and for the
// --help run.
std::string Program()
{
    return tovik::test::BuildProgram("tovik-convsim");
}


// Runs the program with its output in a file.
class Child {
public:
    // Starts the program at once, with the given arguments after the program path; the output goes
    // to the file at out, which the tests read back after the child has ended.
    Child(const std::vector<std::string>& args, const std::string& out)
    {
        std::vector<std::string> argv{Program()};
        argv.insert(argv.end(), args.begin(), args.end());
        _process.Start(argv, out);
    }
    // Exit status, or -1 when it did not end in time.
    int Wait(int timeoutMs) { return _process.Wait(timeoutMs); }
    void Signal(int sig) { _process.Signal(sig); }
    bool Running() { return _process.Running(); }

private:
    tovik::test::ChildProcess _process;
};

// Polls until the path exists, so the tests can use the link's appearance as the sign that the
// converter is serving; returns false when timeoutMs passes first.
bool WaitFor(const std::string& path, int timeoutMs)
{
    return tovik::test::WaitUntil([&path] { return PathExists(path); }, timeoutMs);
}

TEST(Program, ServesUntilSignalled)
{
    // Either signal must end the program cleanly: exit status 0, and the link removed.
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // A fresh directory on each pass, so the second run never meets the first run's link or
        // output file.
        TempDir dir;
        const std::string link = dir.Path() + "/ttyCONV2";
        const std::string out = dir.Path() + "/out";
        Child child({"--link", link, "--type", "18", "--serial", "PENDRO01", "--protocol-version", "2", "-v"},
                    out);
        ASSERT_TRUE(WaitFor(link, 30000));
        PseudoTerminal client(link);
        ASSERT_TRUE(client.Ok());
        // Each answer's code is the command's code with 0x40 set, and its length field counts the
        // whole answer: C0 00 05 is five bytes, so the payload is 00 02, which carries the version
        // given by --protocol-version 2.
        EXPECT_EQ(Hex(Exchange(client, FromHex("80 00 03"))), "C0 00 05 00 02");
        // Type 18 given by --type comes back as 0x12 in the last payload byte.
        EXPECT_EQ(Hex(Exchange(client, FromHex("83 00 03"))), "C3 00 05 00 12");
        // Length 0x0C is twelve bytes: three of header, one 00, then the eight bytes of the serial
        // passed with --serial.
        EXPECT_EQ(Hex(Exchange(client, FromHex("9B 00 03"))), "DB 00 0C 00 50 45 4E 44 52 4F 30 31");
        client.Close();
        child.Signal(sig);
        EXPECT_EQ(child.Wait(30000), 0);
        EXPECT_FALSE(PathExists(link));
        const std::string text = ReadFile(out);
        EXPECT_NE(text.find("type 18 serving /dev/pts/"), std::string::npos) << text;
        // The verbose log numbers each command, starting from #1.
        EXPECT_NE(text.find("#1 "), std::string::npos) << text;
        // The log writes the code in lowercase hex but the frames in uppercase.
        EXPECT_NE(text.find("0x80: 80 00 03 -> C0 00 05 00 02"), std::string::npos) << text;
        EXPECT_NE(text.find("0x9b: 9B 00 03 -> DB 00 0C 00"), std::string::npos) << text;
    }
}

TEST(Program, DumpShowsTheBytesAsTheyChange)
{
    TempDir dir;
    const std::string link = dir.Path() + "/ttyCONV4";
    const std::string out = dir.Path() + "/out";
    // With --dump the program prints the configuration and status bytes at start and again
    // whenever a command changes them.
    Child child({"--link", link, "--type", "8", "--dump"}, out);
    ASSERT_TRUE(WaitFor(link, 30000));
    PseudoTerminal client(link);
    ASSERT_TRUE(client.Ok());
    // A configuration parameter write, then a register write.
    EXPECT_EQ(Hex(Exchange(client, FromHex("8D 00 0A 00 00 00 01 00 01 5A"))), "CD 00 04 00");
    EXPECT_EQ(Hex(Exchange(client, FromHex("9D 00 0B 01 00 00 00 00 03 01 77"))), "DD 00 04 00");
    // A read-only command, so it must add no dump line; the last check below depends on this.
    EXPECT_EQ(Hex(Exchange(client, FromHex("80 00 03"))), "C0 00 05 00 01");
    client.Close();
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(30000), 0);
    const std::string text = ReadFile(out);
    // The first config line is the state at start; after the parameter write its second byte is
    // 0x5A, the last byte of that command.
    const size_t first = text.find("config 0/0: 00 00 00 14\n");
    const size_t changed = text.find("config 0/0: 00 5A 00 14\n");
    // The 0x77 that the register write carried shows in the status line.
    const size_t status = text.find("status 0-63: 08 01 00 77 00");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(changed, std::string::npos) << text;
    EXPECT_NE(status, std::string::npos) << text;
    // The order in the output must follow the order of the changes.
    EXPECT_LT(first, changed);
    EXPECT_LT(changed, status);
    // The serving line comes before anything the serving thread prints.
    EXPECT_LT(text.find(" serving "), changed) << text;
    // Nothing changed with the last command: no further line.
    EXPECT_EQ(text.find("\n", status), text.size() - 1) << text;
}

// Writes lines to a control pipe.
bool Tell(const std::string& pipe, const std::string& lines)
{
    // O_NONBLOCK makes open fail at once when nothing has the FIFO open for reading, instead of
    // blocking. So a true result also means the converter was reading the pipe.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A short write counts as failure, as does a failed open.
    const bool ok = ::write(fd, lines.data(), lines.size()) == ssize_t(lines.size());
    ::close(fd);
    return ok;
}

TEST(Program, ControlPipeChangesTheRunningConverter)
{
    TempDir dir;
    const std::string link = dir.Path() + "/ttyCONV5";
    const std::string pipe = dir.Path() + "/control";
    const std::string out = dir.Path() + "/out";
    // Type 19 with a control pipe at the given path.
    Child child({"--link", link, "--type", "19", "--control", pipe}, out);
    ASSERT_TRUE(WaitFor(link, 30000));
    PseudoTerminal client(link);
    ASSERT_TRUE(client.Ok());
    // Register 43 (input present) and 59 of the status image.
    EXPECT_EQ(Hex(Exchange(client, FromHex("9E 00 0A 01 00 00 00 00 2B 01"))), "DE 00 06 00 01 80");
    // Four lines in one write: two good ones, an unknown command, and a value over 0xFF. The bad
    // lines are logged and skipped, and the good ones around them still apply.
    ASSERT_TRUE(Tell(pipe, "reg 43 0x00\nnonsense 1\nreg 0x3B 0xA0 7\nreg 40 256\n"));
    // The lines take effect one by one while the converter serves: wait
    // for the last good one, then the first has too.
    ASSERT_TRUE(tovik::test::WaitUntil(
        [&] { return Hex(Exchange(client, FromHex("9E 00 0A 01 00 00 00 00 3B 02"))) == "DE 00 07 00 02 A0 07"; },
        30000));
    // Register 43 is 0x00 now, set by the first line.
    EXPECT_EQ(Hex(Exchange(client, FromHex("9E 00 0A 01 00 00 00 00 2B 01"))), "DE 00 06 00 01 00");
    // The converter stops answering.
    ASSERT_TRUE(Tell(pipe, "fault silence\n"));
    // The 300 ms timeout keeps each poll short; an empty answer means the silence fault took hold.
    ASSERT_TRUE(tovik::test::WaitUntil([&] { return Exchange(client, FromHex("80 00 03"), 300).empty(); }, 30000));
    ASSERT_TRUE(Tell(pipe, "clearfaults\n"));
    // Once the faults are cleared, the converter answers again.
    ASSERT_TRUE(tovik::test::WaitUntil([&] { return !Exchange(client, FromHex("80 00 03"), 300).empty(); }, 30000));
    client.Close();
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(30000), 0);
    // The program removes its control pipe on exit, as it removes the link.
    EXPECT_FALSE(PathExists(pipe));
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("control: unknown command: nonsense"), std::string::npos) << text;
    EXPECT_NE(text.find("control: reg: not a byte: 256"), std::string::npos) << text;
}

// The link is the sign that the converter is ready: its control pipe takes
// lines from the moment the link appears, start after start.
TEST(Program, ControlPipeIsThereOnceTheLinkIs)
{
    // Twenty starts in a row, so that a start where the link comes before the pipe is ready has
    // many chances to show up.
    for (int start = 0; start < 20; ++start) {
        SCOPED_TRACE(start);
        TempDir dir;
        const std::string link = dir.Path() + "/ttyCONV7";
        const std::string pipe = dir.Path() + "/control";
        Child child({"--link", link, "--type", "5", "--control", pipe}, dir.Path() + "/out");
        ASSERT_TRUE(WaitFor(link, 30000));
        struct stat st{};
        // The pipe must exist as a FIFO by the time the link exists.
        ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        // Tell opens without blocking, so this passes only if the converter already has the pipe
        // open for reading.
        EXPECT_TRUE(Tell(pipe, "reg 43 0x00\n"));
        child.Signal(SIGTERM);
        EXPECT_EQ(child.Wait(30000), 0);
    }
    // A pipe that cannot be made: no link ever appears.
    TempDir dir;
    const std::string link = dir.Path() + "/ttyCONV8";
    // The parent directory of the pipe does not exist, so the pipe cannot be made. The program
    // exits with status 1 before it makes any link.
    Child child({"--link", link, "--control", dir.Path() + "/missing/control"}, dir.Path() + "/out");
    EXPECT_EQ(child.Wait(30000), 1);
    EXPECT_FALSE(PathExists(link));
    EXPECT_NE(ReadFile(dir.Path() + "/out").find("cannot make"), std::string::npos);
}

TEST(Program, ReplugGivesAFreshTerminalAtTheSameLink)
{
    TempDir dir;
    const std::string link = dir.Path() + "/ttyCONV6";
    const std::string pipe = dir.Path() + "/control";
    const std::string out = dir.Path() + "/out";
    Child child({"--link", link, "--type", "5", "--control", pipe}, out);
    ASSERT_TRUE(WaitFor(link, 30000));
    PseudoTerminal first(link);
    ASSERT_TRUE(first.Ok());
    // Type 5 answers 00 01 to this command here, without --protocol-version.
    EXPECT_EQ(Hex(Exchange(first, FromHex("80 00 03"))), "C0 00 05 00 01");

    // "2x" is not a number and 10001 is above the 10000 ms limit, so both are rejected and logged.
    // Only "replug 300" unplugs, for 300 ms.
    ASSERT_TRUE(Tell(pipe, "replug 2x\nreplug 10001\nreplug 300\n"));
    // Unplugged for the pause: the link goes, then comes back.
    ASSERT_TRUE(tovik::test::WaitUntil([&] { return !PathExists(link); }, 30000));
    ASSERT_TRUE(WaitFor(link, 30000));
    // The terminal opened before the replug gives no answer, so the client must open the link
    // again.
    EXPECT_TRUE(Exchange(first, FromHex("80 00 03"), 300).empty()) << "the old line is dead";
    PseudoTerminal second(link);
    ASSERT_TRUE(second.Ok());
    EXPECT_EQ(Hex(Exchange(second, FromHex("80 00 03"))), "C0 00 05 00 01");
    // A replug, unlike an unplug fault, leaves the program running.
    EXPECT_TRUE(child.Running());

    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(30000), 0);
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("control: replug: not a pause in ms up to 10000: 2x"), std::string::npos) << text;
    EXPECT_NE(text.find("control: replug: not a pause in ms up to 10000: 10001"), std::string::npos) << text;
}

TEST(Program, ExitsWhenUnplugged)
{
    TempDir dir;
    const std::string link = dir.Path() + "/ttyCONV3";
    // Only command 0x81 triggers the unplug fault; other codes are answered as usual.
    Child child({"--link", link, "--fault", "unplug,code=0x81"}, dir.Path() + "/out");
    ASSERT_TRUE(WaitFor(link, 30000));
    PseudoTerminal client(link);
    ASSERT_TRUE(client.Ok());
    EXPECT_EQ(Hex(Exchange(client, FromHex("80 00 03"))), "C0 00 05 00 01");
    // Send rather than Exchange, as no answer is expected; the unplug ends the program with status
    // 3 and removes the link.
    ASSERT_TRUE(client.Send(FromHex("81 00 03")));
    EXPECT_EQ(child.Wait(30000), 3);
    EXPECT_FALSE(PathExists(link));
    EXPECT_NE(ReadFile(dir.Path() + "/out").find("unplugged"), std::string::npos);
}

// --help lists every command the control pipe takes, each as the man page
// and the README give it.
TEST(Program, HelpListsEveryControlCommand)
{
    const tovik::test::ProgramResult help = tovik::test::RunProgram({Program(), "--help"}, {}, 30000);
    ASSERT_EQ(help.status, 0) << help.err;
    // Each command must start its own line, indented by two spaces and followed by a space, not
    // just appear anywhere in the text.
    for (const char* command : {"\n  reg ADDR BYTE... ", "\n  fault TEXT ", "\n  clearfaults ", "\n  replug [MS] "})
        EXPECT_NE(help.out.find(command), std::string::npos) << command << "\n" << help.out;
}

TEST(Program, RefusesBadOptions)
{
    TempDir dir;
    // Without --link, and with a fault the program does not know: each must exit with status 2.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--type", "5"},
          std::vector<std::string>{"--link", dir.Path() + "/x", "--fault", "boom"}}) {
        Child child(args, dir.Path() + "/out");
        EXPECT_EQ(child.Wait(30000), 2);
    }
    // The refused run with --link made nothing at that path.
    EXPECT_FALSE(PathExists(dir.Path() + "/x"));
}

} // namespace
