// The pseudo-terminal: link, raw modes, hang-up, restart, the command log.
#include "framing.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace convsimtest;
using tovik::test::PathExists;
using convsim::Personality;
using convsim::Simulator;

namespace {

// readlink does not end the text with a NUL, so the buffer keeps one byte spare and the length
// comes from n. Returns an empty string when the path is not a symbolic link or cannot be read.
std::string LinkTarget(const std::string& path)
{
    char buf[256];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}


TEST(Pty, LinkAppearsAndGoesWithStop)
{
    TempDir dir;
    const std::string link = dir.Path() + "/ttyCONV1";
    Simulator sim(Personality::ForType(5));
    std::string error;
    ASSERT_TRUE(sim.Start(link, &error)) << error;
    EXPECT_TRUE(sim.IsPlugged());
    EXPECT_EQ(LinkTarget(link), sim.SlaveName());
    EXPECT_EQ(sim.LinkPath(), link);
    // rfind with position 0 matches only at the start, so this checks the slave's name begins with
    // /dev/pts/.
    EXPECT_EQ(sim.SlaveName().rfind("/dev/pts/", 0), 0u);
    sim.Stop();
    EXPECT_FALSE(PathExists(link));
    EXPECT_FALSE(sim.IsPlugged());
}

TEST(Pty, StaleLinkIsReplacedOtherFilesAreNot)
{
    TempDir dir;
    const std::string link = dir.Path() + "/ttyCONV0";
    // A dangling symbolic link from an earlier run; Start replaces it with one to the new slave.
    ASSERT_EQ(symlink("/dev/pts/does-not-exist", link.c_str()), 0);
    Simulator sim(Personality::ForType(5));
    std::string error;
    ASSERT_TRUE(sim.Start(link, &error)) << error;
    EXPECT_EQ(LinkTarget(link), sim.SlaveName());
    sim.Stop();

    const std::string file = dir.Path() + "/plain";
    std::ofstream(file) << "keep me";
    // A regular file at the path is refused with an error, and its content is left as it was.
    EXPECT_FALSE(sim.Start(file, &error));
    EXPECT_NE(error.find("not a symbolic link"), std::string::npos) << error;
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
    EXPECT_FALSE(sim.IsPlugged());
}

TEST(Pty, StopLeavesALinkThatIsNoLongerOurs)
{
    TempDir dir;
    const std::string link = dir.Path() + "/ttyCONV0";
    Simulator sim(Personality::ForType(5));
    // Stop must remove the link only while it still points to this simulator's slave.
    ASSERT_TRUE(sim.Start(link));
    // Someone else took the path over in the meantime.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    sim.Stop();
    EXPECT_EQ(LinkTarget(link), "/dev/null");
}

TEST(Pty, SlaveIsRawBeforeAnyoneConfiguresIt)
{
    TempDir dir;
    const std::string link = dir.Path() + "/ttyCONV0";
    Simulator sim(Personality::ForType(5));
    ASSERT_TRUE(sim.Start(link));
    PseudoTerminal client(link, false);
    ASSERT_TRUE(client.Ok());
    termios t{};
    ASSERT_EQ(tcgetattr(client.Fd(), &t), 0);
    // No line editing, echo, signal characters or extended input processing.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    // No CR or LF translation, no dropping of CR, no XON/XOFF flow control and no stripping of the
    // eighth bit; output is not processed, and characters are eight bits.
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));

    // Bytes that a cooked line would translate, echo or swallow pass
    // unchanged both ways: CR, LF, ^C, ^D, ^S, ^Q and 0x7F.
    const Bytes data = FromHex("0D 0A 03 04 13 11 7F 0A");
    // Length 0x12 is 18 bytes: ten of command and header, then the eight data bytes.
    EXPECT_EQ(Hex(Exchange(client, Concat(FromHex("9D 00 12 01 00 00 00 01 00 08"), data))), "DD 00 04 00");
    // The read answer is 0x0D, 13 bytes long: five of header and count, then the same eight bytes.
    EXPECT_EQ(Hex(Exchange(client, FromHex("9E 00 0A 01 00 00 00 01 00 08"))),
              Hex(Concat(FromHex("DE 00 0D 00 08"), data)));
    // Nothing arrives beyond the answers, so no byte was echoed.
    EXPECT_EQ(Hex(client.ReceiveQuiet(50)), "");
}

TEST(Pty, SlaveMayBeClosedAndOpenedAgain)
{
    SimRig rig(Personality::ForType(5));
    EXPECT_EQ(Hex(Exchange(rig.Client(), FromHex("80 00 03"))), "C0 00 05 00 01");
    rig.Client().Close();
    // The converter stays plugged while nobody has the port open.
    usleep(100 * 1000);
    EXPECT_TRUE(rig.Sim().IsPlugged());
    ASSERT_TRUE(rig.Client().Open(rig.Link()));
    // The answer to 0x83 gives the type, 05 here, on the reopened port.
    EXPECT_EQ(Hex(Exchange(rig.Client(), FromHex("83 00 03"))), "C3 00 05 00 05");
}

TEST(Pty, RestartKeepsTheConverterState)
{
    SimRig rig(Personality::ForType(14));
    // Eight bytes written with 0x9C; after Stop and Start on the same Simulator, 0x9B returns them
    // unchanged.
    EXPECT_EQ(Hex(Exchange(rig.Client(), FromHex("9C 00 0B 4E 45 57 53 45 52 49 41"))), "DC 00 04 00");
    rig.Sim().Stop();
    std::string error;
    ASSERT_TRUE(rig.Sim().Start(rig.Link(), &error)) << error;
    // The old client line belongs to the old slave, so it opens the link again.
    ASSERT_TRUE(rig.Client().Open(rig.Link()));
    EXPECT_EQ(LinkTarget(rig.Link()), rig.Sim().SlaveName());
    EXPECT_EQ(Hex(Exchange(rig.Client(), FromHex("9B 00 03"))), "DB 00 0C 00 4E 45 57 53 45 52 49 41");
}

TEST(Pty, UnplugThenPlugInAgain)
{
    SimRig rig(Personality::ForType(5));
    convsim::Fault f;
    f.kind = convsim::Fault::Kind::Unplug;
    f.code = 0x80;
    // With times set to 1 the fault fires once, so the 0x80 sent after the new Start gets its
    // usual answer.
    f.times = 1;
    rig.Sim().AddFault(f);
    ASSERT_TRUE(rig.Client().Send(FromHex("80 00 03")));
    ASSERT_TRUE(rig.Sim().WaitUnplugged(2000));
    ASSERT_TRUE(rig.Sim().Start(rig.Link()));
    ASSERT_TRUE(rig.Client().Open(rig.Link()));
    EXPECT_EQ(Hex(Exchange(rig.Client(), FromHex("80 00 03"))), "C0 00 05 00 01");
}

TEST(Log, RecordsEveryCommandWithItsAnswer)
{
    SimRig rig(Personality::ForType(5));
    std::vector<uint64_t> seen;
    std::mutex m;
    // The observer runs on the simulator's serving thread, so seen is guarded by a mutex here and
    // when it is checked below.
    rig.Sim().SetObserver([&](const convsim::LogEntry& e) {
        std::lock_guard<std::mutex> lock(m);
        seen.push_back(e.index);
    });
    Exchange(rig.Client(), FromHex("80 00 03"));
    Exchange(rig.Client(), FromHex("9E 00 0A 01 00 00 00 00 01 02"));
    // An unknown code, 0x7E, still gets an answer (FF 00 04 00) and a log entry.
    Exchange(rig.Client(), FromHex("7E 00 04 55"));
    // The log is filled on the serving thread, so wait for the count before reading it.
    ASSERT_TRUE(rig.Sim().WaitForCommands(3, 2000));
    const auto log = rig.Sim().Log();
    ASSERT_EQ(log.size(), 3u);
    const std::vector<std::pair<const char*, const char*>> want = {
        {"80 00 03", "C0 00 05 00 01"},
        {"9E 00 0A 01 00 00 00 00 01 02", "DE 00 07 00 02 01 00"},
        {"7E 00 04 55", "FF 00 04 00"},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        // Indices count from 1 in the order the commands came.
        EXPECT_EQ(log[i].index, i + 1);
        EXPECT_EQ(log[i].code, FromHex(want[i].first)[0]);
        EXPECT_EQ(Hex(log[i].bytes), want[i].first);
        EXPECT_EQ(Hex(log[i].answer), want[i].second);
    }
    EXPECT_LE(log[0].atMs, log[2].atMs);
    {
        std::lock_guard<std::mutex> lock(m);
        EXPECT_EQ(seen, (std::vector<uint64_t>{1, 2, 3}));
    }
    // ClearLog empties the log but keeps the command count, so the next entry has index 4, not 1.
    rig.Sim().ClearLog();
    EXPECT_TRUE(rig.Sim().Log().empty());
    EXPECT_EQ(rig.Sim().CommandCount(), 3u);
    Exchange(rig.Client(), FromHex("83 00 03"));
    ASSERT_TRUE(rig.Sim().WaitForCommands(4, 2000));
    ASSERT_EQ(rig.Sim().Log().size(), 1u);
    EXPECT_EQ(rig.Sim().Log()[0].index, 4u);
}

TEST(Log, KeepsTheNewestEntries)
{
    SimRig rig(Personality::ForType(5));
    // Ten more commands than the log holds. With indices from 1, the oldest ten are dropped, so
    // the first kept is index 11.
    const size_t total = Simulator::kMaxLogEntries + 10;
    // Sent in batches, answers read between them, so neither side of the
    // terminal fills up while the other waits.
    const size_t batch = 64;
    for (size_t sent = 0; sent < total; sent += batch) {
        const size_t n = std::min(batch, total - sent);
        Bytes burst;
        for (size_t i = 0; i < n; ++i)
            burst = Concat(burst, FromHex("A0 00 03"));
        ASSERT_TRUE(rig.Client().Send(burst));
        // Each three-byte command draws a four-byte answer, so a batch of n commands is done when
        // n * 4 bytes have come back.
        ASSERT_EQ(rig.Client().Receive(n * 4, 10000).size(), n * 4) << sent;
    }
    ASSERT_TRUE(rig.Sim().WaitForCommands(total, 5000));
    const auto log = rig.Sim().Log();
    ASSERT_EQ(log.size(), Simulator::kMaxLogEntries);
    EXPECT_EQ(log.front().index, 11u);
    EXPECT_EQ(log.back().index, total);
}

// Each largest frame crosses the terminal in many reads: a pause a busy
// machine leaves between two of them must not count as a broken frame here
// (the splitter's own table of cases holds going stale).
TEST(Log, KeepsWithinItsByteBudget)
{
    const int kPatientGapMs = 10000;
    SimRig rig(Personality::ForType(5), kPatientGapMs);
    // 0xFFFF bytes of 0x33, with a length field of FF FF: 65535, the whole frame.
    Bytes chunk(0xFFFF, 0x33); // largest frame: a chunk with no transfer open
    chunk[0] = 0x88;
    chunk[1] = chunk[2] = 0xFF;
    chunk[3] = 0xFF;
    chunk[4] = 0xFA;
    // Enough of these frames to pass the byte budget with twenty to spare.
    const size_t total = Simulator::kMaxLogBytes / chunk.size() + 20;
    for (size_t i = 0; i < total; ++i) {
        ASSERT_TRUE(rig.Client().Send(chunk));
        ASSERT_EQ(Hex(ReadAnswer(rig.Client(), 5000)), "C8 00 04 0F") << i;
    }
    const auto log = rig.Sim().Log();
    size_t bytes = 0;
    // The budget counts each entry's command bytes and answer bytes together.
    for (const auto& e : log)
        bytes += e.bytes.size() + e.answer.size();
    EXPECT_LE(bytes, Simulator::kMaxLogBytes);
    EXPECT_LT(log.size(), total);
    // The entry for the last frame is kept even though older entries were dropped for space.
    EXPECT_EQ(log.back().index, total);
    EXPECT_EQ(Hex(log.back().bytes), Hex(chunk));
}

} // namespace
