/*
 * Exercises LinSerialIF against pseudo-terminals whose slave paths reach it through the
 * simulated-ports environment variable and EnumeratePorts. The fixture first puts a start state on
 * the line that differs from the converter settings. That way both Open's changes and Close's
 * restoration show in the attributes read back from the master side. The tests then cover opening,
 * closing and destruction, timed reads of chunked answers, whole and stalled writes, hang-ups,
 * input flushing, exclusive use of a line and the building of the port list. They check return
 * values and the messages that MessageLog catches.
 */
#include "serial/linserialif.h"
#include "serial/simulatedports.h"

#include "childprocess.h"
#include "messagelog.h"
#include "pseudoterminal.h"
#include "scopedenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tovik::test::Bytes;
using tovik::test::MessageLog;
using tovik::test::PseudoTerminal;
using tovik::test::ScopedEnv;

// Points the port list of a port object at the given paths.
void UsePorts(LinSerialIF& port, const std::vector<std::string>& paths)
{
    // Paths are joined with colons, so {a, b} becomes "a:b" and an empty vector gives an empty
    // list.
    std::string list;
    for (const std::string& path : paths)
        list += (list.empty() ? "" : ":") + path;
    ScopedEnv env(SimulatedPorts::kEnvName, list);
    // EnumeratePorts runs while env is still in scope, so it sees the list just built.
    port.EnumeratePorts();
}

// A cooked start state that differs from the converter line everywhere, with
// two stop bits and hardware handshake, which the line keeps.
struct termios DistinctStart(const PseudoTerminal& pty)
{
    struct termios t;
    pty.Attributes(t);
    // CS7 with parity off, against the converter's CS8 with odd parity, so that Open's size and
    // parity changes each show.
    t.c_cflag &= ~tcflag_t(CSIZE | PARODD | PARENB);
    t.c_cflag |= CS7 | CSTOPB | CRTSCTS;
    // Echo, canonical input, signals, output processing and XON flow control are all on, so the
    // raw line that Open sets differs in every one of them.
    t.c_lflag |= ECHO | ECHOE | ICANON | ISIG;
    t.c_oflag |= OPOST;
    t.c_iflag |= IXON;
    // VMIN 1 and VTIME 0 differ from the 0 and 5 that the open test expects of the converter line.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // 9600 baud, against the converter's 38400.
    cfsetspeed(&t, B9600);
    return t;
}

void ExpectSameAttributes(const struct termios& a, const struct termios& b)
{
    // Only the flag words, the output speed and the VMIN and VTIME entries are compared; the input
    // speed and the other c_cc entries are not.
    EXPECT_EQ(a.c_cflag, b.c_cflag);
    EXPECT_EQ(a.c_iflag, b.c_iflag);
    EXPECT_EQ(a.c_lflag, b.c_lflag);
    EXPECT_EQ(a.c_oflag, b.c_oflag);
    EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
    EXPECT_EQ(a.c_cc[VMIN], b.c_cc[VMIN]);
    EXPECT_EQ(a.c_cc[VTIME], b.c_cc[VTIME]);
}

// Whether this kernel's pseudo-terminals keep the parity-enable bit at all.
bool PtyKeepsParityEnable()
{
    // A probe that cannot be opened or read counts as dropping the bit, so the open test then only
    // prints its note.
    PseudoTerminal probe;
    struct termios t;
    if (!probe.Ok() || !probe.Attributes(t))
        return false;
    t.c_cflag |= PARENB;
    probe.SetAttributes(t);
    probe.Attributes(t);
    return (t.c_cflag & PARENB) != 0;
}

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_pty.Ok());
        _start = DistinctStart(_pty);
        ASSERT_TRUE(_pty.SetAttributes(_start));
        // The start state is read back after setting, since the kernel may not keep every bit
        // asked for. The restore checks then compare against what the line really held.
        _pty.Attributes(_start);
        // The port list now holds just this slave, at index 0.
        UsePorts(_port, {_pty.SlavePath()});
        ASSERT_EQ(_port.GetPortCount(), 1);
    }

    PseudoTerminal _pty;
    struct termios _start;
    LinSerialIF _port;
};

TEST_F(SerialPortTest, OpenAppliesTheConverterLine)
{
    MessageLog log;
    ASSERT_TRUE(_port.Open(0));
    EXPECT_TRUE(_port.IsOpen());

    struct termios t;
    ASSERT_TRUE(_pty.Attributes(t));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B38400));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    if (PtyKeepsParityEnable())
        EXPECT_TRUE(t.c_cflag & PARENB);
    else
        std::printf("note: this kernel's pseudo-terminals drop PARENB\n");
    EXPECT_TRUE(t.c_cflag & CSTOPB) << "stop bits must stay as the port had them";
    EXPECT_TRUE(t.c_cflag & CRTSCTS) << "hardware handshake must stay as the port had them";
    // Raw mode: no echo, no canonical input, no signals, no output processing and no software flow
    // control.
    EXPECT_EQ(t.c_lflag & (ECHO | ECHOE | ICANON | ISIG), tcflag_t(0));
    EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(0));
    // VMIN 0 with VTIME 5 makes a read on the line return once data arrives, or after five tenths
    // of a second without any.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 5);

    // Modem lines cannot be read on a pseudo-terminal: logged, still open.
    EXPECT_TRUE(log.Has("Error getting handshake lines " + QString::fromStdString(_pty.SlavePath())));
}

// A daemon killed with the port open leaves the converter line on it; the
// next one opens the port all the same, and so does a second open after it.
TEST_F(SerialPortTest, PortLeftWithTheConverterLineOpensAgain)
{
    ASSERT_TRUE(_port.Open(0));
    struct termios left;
    ASSERT_TRUE(_pty.Attributes(left));
    // Close puts the start state back, so the converter line read while the port was open is
    // written onto the line again by hand, as a killed daemon leaves it.
    _port.Close();
    ASSERT_TRUE(_pty.SetAttributes(left));

    // Each round begins from the converter line. Close restores what Open found, which is that
    // line already, and the SetAttributes after it sets it anew.
    for (int round = 0; round < 2; ++round) {
        MessageLog log;
        LinSerialIF next;
        UsePorts(next, {_pty.SlavePath()});
        ASSERT_TRUE(next.Open(0)) << round;
        // Opening over the converter's own settings must log neither an attribute error nor a
        // retry.
        EXPECT_FALSE(log.Has("Error setting tty attributes")) << round;
        EXPECT_FALSE(log.Has("trying again")) << round;
        struct termios t;
        ASSERT_TRUE(_pty.Attributes(t));
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_TRUE(t.c_cflag & PARODD);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
        // Left as a killed daemon leaves it: not restored.
        next.Close();
        ASSERT_TRUE(_pty.SetAttributes(t));
    }
}

TEST_F(SerialPortTest, CloseRestoresTheAttributesOpenFound)
{
    ASSERT_TRUE(_port.Open(0));
    _port.Close();
    EXPECT_FALSE(_port.IsOpen());
    struct termios t;
    ASSERT_TRUE(_pty.Attributes(t));
    // After Open and Close the line matches the start state read back in SetUp.
    ExpectSameAttributes(t, _start);
    _port.Close();  // closed already: nothing happens
    EXPECT_FALSE(_port.IsOpen());
}

TEST_F(SerialPortTest, DestructionClosesRestoresAndFreesThePort)
{
    {
        // other goes out of scope with the port still open, so its destructor alone has to restore
        // the line and give it up.
        LinSerialIF other;
        UsePorts(other, {_pty.SlavePath()});
        ASSERT_TRUE(other.Open(0));
    }
    struct termios t;
    ASSERT_TRUE(_pty.Attributes(t));
    ExpectSameAttributes(t, _start);
    // _port opening the same line afterwards shows that other's exclusive hold went with it.
    EXPECT_TRUE(_port.Open(0));
}

TEST(SerialPortIndexTest, OpenOutsideTheListFailsWithTheMessage)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    struct Case {
        std::vector<std::string> ports;
        int index;
        const char* message;
    };
    // Indexes 1 and 7 lie past the end of a one-port list, 0 past an empty one, and -1 before the
    // start. Each message gives the index asked and the count.
    const Case cases[] = {
        {{pty.SlavePath()}, 1, "Opened serial port 1 only 1 ports available"},
        {{pty.SlavePath()}, 7, "Opened serial port 7 only 1 ports available"},
        {{}, 0, "Opened serial port 0 only 0 ports available"},
        {{pty.SlavePath()}, -1, "Opened serial port -1 only 1 ports available"},
    };
    for (const Case& c : cases) {
        LinSerialIF port;
        UsePorts(port, c.ports);
        MessageLog log;
        // The message doubles as the trace, naming the case that broke.
        EXPECT_FALSE(port.Open(c.index)) << c.message;
        EXPECT_FALSE(port.IsOpen()) << c.message;
        EXPECT_TRUE(log.Has(c.message)) << c.message;
    }
}

TEST_F(SerialPortTest, ClosedPortNeitherReadsNorWrites)
{
    unsigned char buffer[4] = {1, 2, 3, 4};
    // A closed port reads 0 bytes and refuses to write, and Receive(1, 100) on the master must
    // come back empty.
    EXPECT_EQ(_port.Read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(_port.Write(buffer, sizeof buffer));
    EXPECT_TRUE(_pty.Receive(1, 100).empty());
}

TEST_F(SerialPortTest, ReadOfNothingTimesOutWithZero)
{
    ASSERT_TRUE(_port.Open(0));
    unsigned char buffer[8];
    const auto begin = Clock::now();
    EXPECT_EQ(_port.Read(buffer, sizeof buffer), 0);
    // Nothing is sent, so only silence can end the read. Requiring at least 400 ms fails a read
    // that gives up at once.
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(400));
}

struct ChunkCase {
    const char* name;
    std::vector<std::string> chunks;
    int gapMs;
    std::uint32_t requested;
    std::string expected;
};

class SerialReadChunksTest : public SerialPortTest,
                             public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(SerialReadChunksTest, ReadsUntilTheCountOrSilence)
{
    const ChunkCase& c = GetParam();
    ASSERT_TRUE(_port.Open(0));
    std::thread sender([&] { _pty.SendChunks(c.chunks, std::chrono::milliseconds(c.gapMs)); });
    // The 16 spare bytes hold 0xee and catch any write beyond the requested count.
    std::vector<unsigned char> buffer(c.requested + 16, 0xee);
    const int n = _port.Read(buffer.data(), c.requested);
    // The join comes before the asserts, since an ASSERT returning with the thread still joinable
    // would end the process through std::terminate.
    sender.join();
    ASSERT_EQ(n, int(c.expected.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + n), c.expected);
    EXPECT_EQ(buffer[c.requested], 0xee) << "wrote past the requested count";
}

// Gaps are in ms between chunks. MoreThanAsked sends 10 bytes for 6 asked and keeps the first 6.
// ShortAnswerThenSilence gets 2 of 6 and ends on silence. GapLongerThanTheTimeOut pauses 900 ms
// after "ab", so "cd" arrives after the read has returned.
const ChunkCase kChunkCases[] = {
    {"OneChunk", {"\x01\x02\x03\x04"}, 0, 4, "\x01\x02\x03\x04"},
    {"ThreeChunksWithGaps", {"AB", "CDE", "F"}, 150, 6, "ABCDEF"},
    {"ByteByByte", {"h", "e", "l", "l", "o"}, 60, 5, "hello"},
    {"MoreThanAsked", {"0123", "456789"}, 50, 6, "012345"},
    {"ShortAnswerThenSilence", {"xy"}, 20, 6, "xy"},
    {"GapLongerThanTheTimeOut", {"ab", "cd"}, 900, 4, "ab"},
};

INSTANTIATE_TEST_SUITE_P(Chunks, SerialReadChunksTest, ::testing::ValuesIn(kChunkCases),
                         [](const ::testing::TestParamInfo<ChunkCase>& info) {
                             // Each case's name becomes its test name, so the names must stay
                             // unique and be made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// A read after a command waits for the answer first: it takes the answer
// whether it came before the read began or while it waited, and in pieces.
TEST_F(SerialPortTest, ReadAfterAWriteTakesTheAnswerWhenItComes)
{
    ASSERT_TRUE(_port.Open(0));
    struct Case {
        const char* name;
        bool beforeTheRead;
        std::vector<std::string> chunks;
    };
    const Case cases[] = {
        {"BeforeTheRead", true, {"\xCA\x01\x04\x02"}},
        {"InPieces", false, {"\xCA", "\x01\x04", "\x02"}},
    };
    const unsigned char command[] = {0x8A, 0x00, 0x03};
    for (const Case& c : cases) {
        std::thread converter([&] {
            // The converter thread answers only after all three command bytes have reached the
            // master.
            _pty.Receive(sizeof command);
            _pty.SendChunks(c.chunks, std::chrono::milliseconds(30));
        });
        EXPECT_TRUE(_port.Write(command, sizeof command)) << c.name;
        // BeforeTheRead joins the converter first, so the whole answer already waits when Read
        // starts. InPieces reads while the three chunks still arrive 30 ms apart.
        if (c.beforeTheRead)
            converter.join();
        unsigned char answer[4] = {};
        EXPECT_EQ(_port.Read(answer, sizeof answer), 4) << c.name;
        if (!c.beforeTheRead)
            converter.join();
        EXPECT_EQ(std::string(answer, answer + 4), "\xCA\x01\x04\x02") << c.name;
    }
}

TEST_F(SerialPortTest, WriteSendsEverythingAcrossPartialWrites)
{
    ASSERT_TRUE(_port.Open(0));
    struct Case {
        const char* name;
        std::size_t size;
    };
    // The large one exceeds what the pseudo-terminal buffers at once.
    const Case cases[] = {{"Empty", 0}, {"Frame", 12}, {"Large", 512 * 1024}};
    for (const Case& c : cases) {
        std::string data(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i)
            data[i] = char((i * 131 + 7) & 0xff);
        Bytes received;
        // The reader drains the master in its own thread, given 20000 as its bound, while Write
        // waits on a full buffer. The Empty case must succeed and receive nothing.
        std::thread reader([&] { received = _pty.Receive(c.size, 20000); });
        EXPECT_TRUE(_port.Write(reinterpret_cast<const unsigned char*>(data.data()),
                                std::int32_t(c.size))) << c.name;
        reader.join();
        EXPECT_EQ(received.size(), c.size) << c.name;
        EXPECT_TRUE(received == Bytes(data.begin(), data.end())) << c.name;
    }
}

TEST_F(SerialPortTest, StalledWriteFailsAndReportsTheCount)
{
    ASSERT_TRUE(_port.Open(0));
    MessageLog log;
    // With no reader, 4 MiB fills what the pseudo-terminal buffers, so Write stops making progress
    // and must fail.
    const std::int32_t size = 4 * 1024 * 1024;  // nobody reads the other end
    std::vector<unsigned char> data(std::size_t(size), 0x55);
    EXPECT_FALSE(_port.Write(data.data(), size));
    const QStringList lines = log.Lines();
    bool found = false;
    for (const QString& line : lines) {
        const QString prefix = "Could not send all data to serial device ";
        if (!line.startsWith(prefix))
            continue;
        // The text after the prefix holds two numbers, the count sent and the count asked. The
        // first must lie strictly between 0 and size, the second must equal size.
        const QStringList counts = line.mid(prefix.size()).split(' ');
        ASSERT_EQ(counts.size(), 2) << line.toStdString();
        EXPECT_GT(counts[0].toInt(), 0) << "the part that went out";
        EXPECT_LT(counts[0].toInt(), size);
        EXPECT_EQ(counts[1].toInt(), size);
        found = true;
    }
    EXPECT_TRUE(found);
    // A stalled write leaves the port open.
    EXPECT_TRUE(_port.IsOpen());
}

TEST_F(SerialPortTest, WriteAfterTheOtherEndVanishedFails)
{
    ASSERT_TRUE(_port.Open(0));
    // Closing the master leaves the slave without its other end.
    _pty.Close();
    const unsigned char frame[3] = {1, 2, 3};
    MessageLog log;
    EXPECT_FALSE(_port.Write(frame, sizeof frame));
    // The message carries -1 where the sent count goes, followed by the 3 bytes asked.
    EXPECT_TRUE(log.Has("Could not send all data to serial device -1 3"));
    unsigned char buffer[4];
    // Read may give 0 or -1 here; only a positive count fails.
    EXPECT_LE(_port.Read(buffer, sizeof buffer), 0);
}

// An unplug while a reply is awaited cuts the read short at once; the port
// tells that from a converter that stays silent, until it opens again.
TEST_F(SerialPortTest, AReadCutShortByAnUnplugSaysTheLineHungUp)
{
    PseudoTerminal other;
    ASSERT_TRUE(other.Ok());
    // Two ports are listed so that a working second line is there to open after the first is
    // unplugged.
    UsePorts(_port, {_pty.SlavePath(), other.SlavePath()});
    ASSERT_TRUE(_port.Open(0));
    unsigned char buffer[4];
    // An open line that stays silent returns 0, and that is not a hang-up.
    EXPECT_EQ(_port.Read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(_port.HungUp()) << "silence is not a hang-up";

    _pty.Close();
    EXPECT_LE(_port.Read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(_port.HungUp());
    // The hang-up stays reported on later reads.
    EXPECT_LE(_port.Read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(_port.HungUp());

    ASSERT_TRUE(_port.Open(1));
    EXPECT_FALSE(_port.HungUp()) << "a new open starts afresh";
}

TEST_F(SerialPortTest, FlushDiscardsUnreadInput)
{
    // A second descriptor of the line, opened before the port takes it for
    // itself, tells how much input waits there: what the master sends
    // reaches the line some time after the write returns.
    const int watcher = ::open(_pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watcher, 0);
    auto waiting = [watcher] {
        int n = -1;
        return ::ioctl(watcher, FIONREAD, &n) == 0 ? n : -1;
    };
    ASSERT_TRUE(_port.Open(0));
    ASSERT_TRUE(_pty.Send("stale"));
    // All five bytes of "stale" must be pending, within a bound of 10000, before the flush, or the
    // flush would have nothing to discard.
    EXPECT_TRUE(tovik::test::WaitUntil([&] { return waiting() == 5; }, 10000)) << waiting();
    _port.Flush();
    // The watcher sees nothing pending once Flush returns.
    EXPECT_EQ(waiting(), 0);
    ASSERT_TRUE(_pty.Send("new"));
    unsigned char buffer[8];
    const int n = _port.Read(buffer, 3);
    ::close(watcher);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::string(buffer, buffer + n), "new");
}

TEST_F(SerialPortTest, PortInUseIsRefusedEvenForRoot)
{
    ASSERT_TRUE(_port.Open(0));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A symbolic link to the slave checks that the refusal holds for the device itself, not just
    // the path the holder used.
    const std::string alias = dir.filePath("alias").toStdString();
    ASSERT_TRUE(QFile::link(QString::fromStdString(_pty.SlavePath()), QString::fromStdString(alias)));

    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {{"SamePath", _pty.SlavePath()}, {"ThroughALink", alias}};
    for (const Case& c : cases) {
        LinSerialIF second;
        UsePorts(second, {c.path});
        MessageLog log;
        EXPECT_FALSE(second.Open(0)) << c.name;
        EXPECT_FALSE(second.IsOpen()) << c.name;
        EXPECT_TRUE(log.Lines().isEmpty()) << c.name << ": refused without a word, as every scan meets it";
    }

    // The holder is undisturbed.
    ASSERT_TRUE(_pty.Send("ok"));
    unsigned char buffer[2];
    // The refused opens leave the first holder's line working.
    EXPECT_EQ(_port.Read(buffer, 2), 2);

    // Once closed, the port can be taken.
    _port.Close();
    // After Close, another object may take the line through the alias.
    LinSerialIF third;
    UsePorts(third, {alias});
    EXPECT_TRUE(third.Open(0));
}

TEST_F(SerialPortTest, FailedOpenRestoresNothingAndFreesThePath)
{
    // An earlier open leaves saved attributes behind in the object.
    ASSERT_TRUE(_port.Open(0));
    _port.Close();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notATerminal = dir.filePath("plain");
    {
        QFile f(notATerminal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A plain file is listed in place of a terminal. The exclusive-use ioctl fails on it, and that
    // is the first failure expected.
    UsePorts(_port, {notATerminal.toStdString()});
    // The open is tried twice. Neither attempt may restore the attributes saved by the earlier
    // open, wait for a drain, or find the path still held from the attempt before.
    for (int attempt = 0; attempt < 2; ++attempt) {
        MessageLog log;
        EXPECT_FALSE(_port.Open(0));
        EXPECT_FALSE(_port.IsOpen());
        EXPECT_TRUE(log.Has("Error setting TIOCEXCL on " + notATerminal)) << attempt;
        EXPECT_FALSE(log.Has("Error resetting tty attributes")) << attempt;
        EXPECT_FALSE(log.Has("Error waiting for drain")) << attempt;
        EXPECT_FALSE(log.Has("already in use")) << attempt;
    }

    // A node that cannot be opened read-write fails without a message.
    UsePorts(_port, {dir.path().toStdString()});
    ASSERT_EQ(_port.GetPortCount(), 1);
    MessageLog log;
    EXPECT_FALSE(_port.Open(0));
    EXPECT_EQ(log.Lines().size(), 0);
}

TEST_F(SerialPortTest, SecondOpenClosesTheFirstPort)
{
    PseudoTerminal other;
    ASSERT_TRUE(other.Ok());
    UsePorts(_port, {_pty.SlavePath(), other.SlavePath()});
    ASSERT_TRUE(_port.Open(0));
    // Open(1) on an open port first closes port 0, restoring its start state and releasing it.
    ASSERT_TRUE(_port.Open(1));
    EXPECT_TRUE(_port.IsOpen());

    struct termios t;
    ASSERT_TRUE(_pty.Attributes(t));
    ExpectSameAttributes(t, _start);

    LinSerialIF taker;
    UsePorts(taker, {_pty.SlavePath()});
    EXPECT_TRUE(taker.Open(0)) << "the first port must be free again";

    // Reopening the same index works too.
    EXPECT_TRUE(_port.Open(1));
}

TEST(SerialEnumerationTest, ListedPathsThatExistInListOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    for (const QString& path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString dangling = dir.filePath("dangling");
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dangling));
    const QString missing = dir.filePath("missing");

    struct Case {
        const char* name;
        QString env;
        QStringList expected;
    };
    // A missing path or a link to nowhere is dropped, empty entries between colons are skipped,
    // and the listed order is kept.
    const Case cases[] = {
        {"MissingDropped", a + ":" + missing + ":" + b, {a, b}},
        {"OrderKept", b + ":" + a, {b, a}},
        {"EmptyEntriesSkipped", "::" + a + "::", {a}},
        {"DanglingLinkDropped", dangling + ":" + a, {a}},
        {"NoneExist", missing, {}},
    };
    for (const Case& c : cases) {
        ScopedEnv env(SimulatedPorts::kEnvName, c.env.toStdString());
        LinSerialIF port;
        port.EnumeratePorts();
        ASSERT_EQ(port.GetPortCount(), c.expected.size()) << c.name;
        for (int i = 0; i < c.expected.size(); ++i) {
            MessageLog log;
            // Each listed path is the one opened: a plain file fails at
            // exclusive mode with its own path in the message.
            EXPECT_FALSE(port.Open(i));
            EXPECT_TRUE(log.Has("Error setting TIOCEXCL on " + c.expected[i])) << c.name << " " << i;
        }
    }
}

TEST(SerialEnumerationTest, WithoutTheVariableUdevFindsNoConverterHere)
{
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"Unset", nullptr}, {"Empty", ""}};
    for (const auto& c : cases) {
        // Unset and empty both leave the port list empty, so index 0 lies outside it.
        ScopedEnv env(SimulatedPorts::kEnvName, c.value);
        LinSerialIF port;
        port.EnumeratePorts();
        EXPECT_EQ(port.GetPortCount(), 0) << c.name;
        EXPECT_FALSE(port.Open(0)) << c.name;
    }
}

TEST(SerialEnumerationTest, EnumerationReplacesTheList)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    LinSerialIF port;
    // The same path listed twice gives two entries, since enumeration keeps duplicates.
    UsePorts(port, {pty.SlavePath(), pty.SlavePath()});
    EXPECT_EQ(port.GetPortCount(), 2);
    ASSERT_TRUE(port.Open(0));
    // An empty list replaces the old one while port 0 stays open.
    UsePorts(port, {});
    EXPECT_EQ(port.GetPortCount(), 0);
    EXPECT_TRUE(port.IsOpen()) << "the open port is not touched by enumeration";
}

}
