// Hostile and careless clients of a server: a greeting trickled a byte at a
// time, lengths announced and never sent, a table full of connections that
// never greet, clients that never read beside ones that do, and values
// longer than their parameters allow. Each is contained, and the clients
// that behave keep being served.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "childprocess.h"
#include "eventrecorder.h"
#include "paramlink/configlink.h"
#include "rawpeer.h"
#include "server/serverprobe.h"
#include "serverfixture.h"
#include "wire/wireformat.h"

using namespace storetest;
using namespace paramlink::wire;
using tovik::test::WaitUntil;
using velora::stackline::config::access::ServerProbe;

namespace {

std::string helloFrame(int configID)
{
    std::string s;
    AppendHello(s, configID);
    return s;
}

std::string lengthHeader(std::uint32_t n) { return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; }

// Standard error captured while it lives, up to Take. A case that ends at
// a failed assertion ends its capture too, so the next case in the
// process can capture again rather than abort the whole program.
class StderrCapture {
public:
    StderrCapture() { testing::internal::CaptureStderr(); }
    ~StderrCapture() { Take(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Take()
    {
        if (_taken)
            return "";
        _taken = true;
        return testing::internal::GetCapturedStderr();
    }

private:
    bool _taken = false;
};

class OverloadTest : public ServerFixture {
protected:
    // A greeted bare client; null when the server did not welcome it.
    std::unique_ptr<RawPeer> greeted(int receiveBuffer = 0)
    {
        std::unique_ptr<RawPeer> peer(new RawPeer(_port, receiveBuffer));
        if (!peer->Greet(_id))
            return nullptr;
        return peer;
    }
    // Still open: the server has not closed its end (whatever unread
    // bytes come before that).
    static bool open(RawPeer& peer)
    {
        pollfd p{peer.Fd(), POLLRDHUP, 0};
        return poll(&p, 1, 0) == 0;
    }
};

// The greeting is due a fixed time after the connection, however the
// bytes trickle in: the trickler (a byte every 250 ms, never the last)
// would reach its last byte in over 3 s, and a deadline that each byte put
// off would come 400 ms after that.
TEST_F(OverloadTest, TrickledGreetingIsClosedAtItsDeadline)
{
    _server->SetStallTimeoutMs(400);
    RawPeer trickler(_port);
    ASSERT_TRUE(trickler.Connected());
    const std::string hello = helloFrame(_id);
    StderrCapture capture;
    size_t sent = 0;
    while (sent < hello.size() - 1 && open(trickler)) {
        ASSERT_TRUE(trickler.Send(hello.substr(sent, 1)));
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_TRUE(trickler.ClosedByServer(30000));
    const std::string said = capture.Take();
    EXPECT_LT(sent, hello.size() - 1) << "closed before the greeting was whole";
    EXPECT_NE(said.find("no greeting"), std::string::npos) << said;
}

// A length announced before the greeting is refused at once; one announced
// after it costs the server only the bytes that came.
TEST_F(OverloadTest, AnnouncedMegabyteFramesReserveNothing)
{
    const std::string megabyte = lengthHeader(1u << 20);
    StderrCapture capture;
    std::vector<std::unique_ptr<RawPeer>> early;
    for (int i = 0; i < 50; ++i) {
        early.emplace_back(new RawPeer(_port));
        ASSERT_TRUE(early.back()->Send(megabyte + "abc"));
    }
    for (auto& peer : early)
        EXPECT_TRUE(peer->ClosedByServer(10000));
    const std::string said = capture.Take();
    EXPECT_NE(said.find("frame length 1048576 outside 1..11 before the greeting"), std::string::npos) << said;

    std::vector<std::unique_ptr<RawPeer>> late;
    for (int i = 0; i < 50; ++i) {
        late.push_back(greeted());
        ASSERT_NE(late.back(), nullptr);
        ASSERT_TRUE(late.back()->Send(megabyte + std::string(100, 'x')));
    }
    // Each holds a few hundred bytes, not the MiB it announced.
    Config* c = client();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->SetIntegerValue(kIntId, 5));
    EXPECT_LT(ServerProbe::HeldBytes(*_server), size_t(2u << 20));
    for (auto& peer : late)
        EXPECT_TRUE(open(*peer)) << "a slow sender in the middle of a frame waits its time";
}

// A full table gives up a connection that never greeted, so a client of
// this host still gets in.
TEST_F(OverloadTest, FullTableOfSilentConnectionsMakesRoomForALocalClient)
{
    _server->SetMaxClients(8);
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 8; ++i) {
        silent.emplace_back(new RawPeer(_port));
        ASSERT_TRUE(silent.back()->Connected());
        // One byte of a greeting that never ends, as a trickler would.
        ASSERT_TRUE(silent.back()->Send(std::string(1, '\0')));
    }
    StderrCapture capture;
    Config* c = client();
    const std::string said = capture.Take();
    ASSERT_NE(c, nullptr) << said;
    EXPECT_TRUE(c->SetIntegerValue(kIntId, 6));
    EXPECT_TRUE(silent.front()->ClosedByServer(10000)) << "the oldest silent one made way";
    EXPECT_NE(said.find("no greeting yet, and its place is wanted"), std::string::npos) << said;

    // A table full of greeted clients refuses the newcomer instead.
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < 8; ++i) {
        auto peer = greeted();
        if (peer)
            idle.push_back(std::move(peer));
    }
    EXPECT_EQ(idle.size(), 7u) << "the eighth place is the library client's";
    StderrCapture refused;
    EXPECT_EQ(ConfigFactoryImpl::GetInstance()->CreateConfig(url(), ""), nullptr);
    EXPECT_NE(refused.Take().find("too many clients (8 connected, at most 8)"),
              std::string::npos);
}

// Each server counts the lines it leaves out: one that has just said many
// never holds back another's first, nor adds its count to it.
TEST_F(OverloadTest, EachServerThrottlesItsOwnLines)
{
    velora::stackline::config::access::SocketServer other(0);
    ASSERT_NE(other.Initialize(), 0);
    ASSERT_NE(other.Start(), 0);
    // Newcomers on a server of one place, each making the one before it,
    // which never greeted, make way.
    auto evictions = [](velora::stackline::config::access::SocketServer& server, int newcomers) {
        server.SetMaxClients(1);
        std::unique_ptr<RawPeer> last;
        for (int i = 0; i < newcomers; ++i) {
            std::unique_ptr<RawPeer> next(new RawPeer(server.GetPort()));
            ASSERT_TRUE(next->Connected());
            if (last) {
                EXPECT_TRUE(last->ClosedByServer(10000)) << i;
            }
            last = std::move(next);
        }
    };
    StderrCapture firstCapture;
    evictions(*_server, 6);
    const std::string first = firstCapture.Take();
    StderrCapture secondCapture;
    evictions(other, 2);
    const std::string second = secondCapture.Take();
    EXPECT_NE(first.find("no greeting yet, and its place is wanted"), std::string::npos) << first;
    EXPECT_EQ(tovik::test::CountOf(second, "no greeting yet, and its place is wanted\n"), 1) << second;
}

// What this process writes on standard error while the tap lives, read as
// it comes.
class StderrTap {
public:
    StderrTap()
    {
        if (pipe2(_fds, O_CLOEXEC) != 0)
            return;
        fcntl(_fds[0], F_SETFL, O_NONBLOCK);
        std::fflush(stderr);
        _saved = dup(STDERR_FILENO);
        dup2(_fds[1], STDERR_FILENO);
    }
    ~StderrTap()
    {
        std::fflush(stderr);
        if (_saved >= 0) {
            dup2(_saved, STDERR_FILENO);
            close(_saved);
        }
        for (int fd : _fds)
            if (fd >= 0)
                close(fd);
        std::fputs(_text.c_str(), stderr);
    }
    StderrTap(const StderrTap&) = delete;
    StderrTap& operator=(const StderrTap&) = delete;

    const std::string& Text()
    {
        char buffer[4096];
        ssize_t n;
        while (_fds[0] >= 0 && (n = read(_fds[0], buffer, sizeof buffer)) > 0)
            _text.append(buffer, size_t(n));
        return _text;
    }

private:
    int _fds[2] = {-1, -1};
    int _saved = -1;
    std::string _text;
};

// The connections closed for want of a greeting, by the lines: each line
// that says one, and the counts of those left unsaid.
int UngreetedCloses(const std::string& text)
{
    const std::regex said(": no greeting(?: \\((\\d+) more closed for want of a greeting since the last line\\))?\n");
    const std::regex count("paramlink: (\\d+) more closed for want of a greeting since the last line\n");
    int closes = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), said), end; it != end; ++it)
        closes += 1 + ((*it)[1].matched ? std::stoi((*it)[1]) : 0);
    for (std::sregex_iterator it(text.begin(), text.end(), count), end; it != end; ++it)
        closes += std::stoi((*it)[1]);
    return closes;
}

// Connections that never greet, closed together at their deadline: one
// line says the first, and the count of the others follows once the second
// is over, although no later close comes to carry it.
TEST_F(OverloadTest, UngreetedClosesLeftUnsaidAreCountedWithoutALaterOne)
{
    _server->SetStallTimeoutMs(300);
    const int kSilent = 5;
    StderrTap tap;
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < kSilent; ++i) {
        silent.emplace_back(new RawPeer(_port));
        ASSERT_TRUE(silent.back()->Connected());
    }
    for (auto& peer : silent)
        EXPECT_TRUE(peer->ClosedByServer(10000));
    EXPECT_TRUE(WaitUntil([&] { return UngreetedCloses(tap.Text()) == kSilent; }, 30000)) << tap.Text();
}

// Clients that never read cost their own queues only: a watcher that
// reads and the writer keep their connections and every change, and past
// the server's budget the deaf ones are closed, biggest first.
TEST_F(OverloadTest, DeafWatchersBesideAReadingOne)
{
    ServerProbe::SetHeldBudget(*_server, 16u << 20);
    std::vector<std::unique_ptr<RawPeer>> deaf;
    for (int i = 0; i < 40; ++i) {
        deaf.push_back(greeted(4096));
        ASSERT_NE(deaf.back(), nullptr);
    }
    Config* writer = client();
    Config* reader = client();
    ASSERT_TRUE(writer && reader);
    EventRecorder& heard = _recorders.New();
    ASSERT_TRUE(reader->AddEventListener(&heard));

    StderrCapture capture;
    const int kSets = 200;
    // 16 KiB a change: each turn of the server's loop sends it to all 42
    // clients before it answers the next set, and a starved sanitized
    // store must still answer within the reply time; 200 of them still
    // fill the deaf queues well past the budget.
    std::string value(16 * 1024, 'v');
    for (int i = 0; i < kSets; ++i) {
        value[0] = char(i);
        value[1] = char(i >> 8);
        ASSERT_TRUE(writer->SetDataValue(kDataId, value)) << i << ": " << LastWriteRefusal(writer);
    }
    EXPECT_TRUE(WaitUntil([&] { return heard.LastFirstByte() == ((kSets - 1) & 0xff); }, 10000));
    EXPECT_TRUE(ConfigConnected(writer));
    EXPECT_TRUE(ConfigConnected(reader));
    EXPECT_TRUE(writer->SetIntegerValue(kIntId, 8));
    EXPECT_EQ(reader->GetIntegerValue(kIntId), 8);
    EXPECT_TRUE(WaitUntil([&] { return ServerProbe::HeldBytes(*_server) < (16u << 20); }, 5000))
        << ServerProbe::HeldBytes(*_server);
    const std::string said = capture.Take();
    EXPECT_NE(said.find("does not take its events"), std::string::npos) << said;
    int closed = 0;
    for (auto& peer : deaf)
        closed += open(*peer) ? 0 : 1;
    EXPECT_GT(closed, 0);
    EXPECT_LT(closed, 40) << "only as many as the budget needs";
}

// A string or data value longer than its parameter allows is refused in
// the store itself, from a client and in the serving process alike, with
// the reason, and the store says so in one line; a value at the limit is
// kept, and a set refused for another reason is not said. Each row has a
// config of its own (and a client its own server), so no throttle holds
// its line back, and its own capture, so no other row's line stands in
// for it.
TEST_F(OverloadTest, OverLongValuesAreRefusedWithTheReason)
{
    const std::string reason =
        "a value of 8193 bytes for parameter eParamID_TestString of config 5 is too long (at most 8192)";
    const std::string bigReason =
        "a value of 1048576 bytes for parameter eParamID_TestString of config 5 is too long (at most 8192)";
    const struct {
        const char* name;
        eParam_t id;
        ValueKind kind;
        size_t length;
        bool kept;
        std::string refusal;
        bool said;
        // A socket config's refusal where it differs: the client's own
        // table (here the process's one) lacks the id, so nothing is sent.
        std::string socketRefusal;
    } cases[] = {
        {"over the parameter's limit", kStringId, ValueKind::String, 8193, false, reason, true, ""},
        {"a MiB over it", kStringId, ValueKind::String, 1u << 20, false, bigReason, true, ""},
        {"at the limit", kStringId, ValueKind::String, 8192, true, "", false, ""},
        {"data at its descriptor's limit, a MiB", kDataId, ValueKind::Data, kDataMaxLength, true, "", false, ""},
        {"no such parameter", storetest::kUnknownId, ValueKind::Integer, 0, false,
         "config 5 has no parameter 0x0100FFFF", false,
         "this client's table for config 5 has no parameter 0x0100FFFF (fill "
         "DescriptorRegistry::GetDescriptorTable(5) before opening the config, e.g. with "
         "TovikConfig::AddParamDescriptors and its model number)"},
        {"another kind", kIntId, ValueKind::String, 1, false, "parameter eParamID_TestInteger of config 5 holds an integer",
         false, ""},
    };
    for (const bool socket : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(socket ? "socket: " : "local: ") + c.name);
            std::unique_ptr<velora::stackline::config::access::SocketServer> server;
            Config* config = nullptr;
            if (socket) {
                server.reset(new velora::stackline::config::access::SocketServer(0));
                ASSERT_NE(server->Initialize(), 0);
                ASSERT_NE(server->Start(), 0);
                config = ConfigFactoryImpl::GetInstance()->CreateConfig(
                    "socket://127.0.0.1:" + std::to_string(server->GetPort()) + "/configid=" + std::to_string(_id),
                    "");
            } else {
                config = local();
            }
            ASSERT_NE(config, nullptr);
            const std::string value(c.length, 'v');
            StderrCapture capture;
            bool kept = false;
            switch (c.kind) {
            case ValueKind::Integer:
                kept = config->SetIntegerValue(c.id, 1);
                break;
            case ValueKind::String:
                kept = config->SetStringValue(c.id, value);
                break;
            case ValueKind::Data:
                kept = config->SetDataValue(c.id, value);
                break;
            }
            const std::string refusal = LastWriteRefusal(config);
            const std::string said = capture.Take();
            if (socket)
                ConfigFactoryImpl::GetInstance()->ReleaseConfig(config);
            EXPECT_EQ(kept, c.kept);
            EXPECT_EQ(refusal, socket && !c.socketRefusal.empty() ? c.socketRefusal : c.refusal);
            if (c.said)
                EXPECT_EQ(said, "paramlink: refused " + c.refusal + "\n");
            else
                EXPECT_EQ(said.find("refused"), std::string::npos) << said;
        }
    }
    // The serving process's last set reaches a client's cache.
    Config* remote = client();
    Config* mine = local();
    ASSERT_TRUE(remote && mine);
    std::string text;
    ASSERT_TRUE(remote->GetStringValue(kStringId, text));
    ASSERT_TRUE(mine->SetStringValue(kStringId, std::string(8192, 'm')));
    EXPECT_TRUE(WaitUntil([&] { return remote->GetStringValue(kStringId, text) && text == std::string(8192, 'm'); },
                          30000));
}

// A client of a version the server does not speak, older or newer, is
// told so before it is closed; it is never let in to have its frames
// misread. One of the oldest version still spoken is let in.
TEST_F(OverloadTest, OtherProtocolVersionIsRefusedWithTheReason)
{
    static_assert(kVersion == 3 && kOldestVersion == 2, "the reasons below name the versions");
    for (const unsigned version : {1u, 0u, 4u, 0x0102u, 0xFFFFu}) {
        SCOPED_TRACE(version);
        RawPeer other(_port);
        std::string hello = helloFrame(_id);
        hello[kLengthBytes + 1 + 4] = char(version >> 8);
        hello[kLengthBytes + 1 + 4 + 1] = char(version & 0xFF);
        StderrCapture capture;
        ASSERT_TRUE(other.Send(hello));
        Message answer;
        ASSERT_TRUE(other.Read(answer, 10000));
        EXPECT_EQ(answer.type, MsgType::Welcome);
        EXPECT_EQ(answer.status, kWrongVersion);
        EXPECT_EQ(std::string(answer.bytes, answer.length),
                  "the server speaks versions 2 to 3 of the store protocol, not " + std::to_string(version));
        EXPECT_TRUE(other.ClosedByServer(10000));
    }
    // The versions it speaks are let in.
    EXPECT_NE(greeted(), nullptr);
    RawPeer oldest(_port);
    std::string hello;
    AppendHello(hello, _id, kOldestVersion);
    Message answer;
    ASSERT_TRUE(oldest.Send(hello) && oldest.Read(answer, 10000));
    EXPECT_EQ(answer.status, kWelcome);
}

} // namespace
