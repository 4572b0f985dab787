// A store served by another process (the test server, config 1 on port
// 43111), reached by clients in this one.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "casebound.h"
#include "childprocess.h"
#include "eventrecorder.h"
#include "paramlink/paramlink.h"
#include "testtable.h"
#include "tovikconfig/integerdescriptor.h"

using namespace storetest;
using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::WaitUntil;

namespace {

// The same config is reached by two URL forms, a path after a slash by address and a query after
// "?" by host name.
const char* const kUrl = "socket://127.0.0.1:43111/caching=true&configid=1";
const char* const kLocalhostUrl = "socket://localhost:43111?caching=true&configid=1";
// Known to this process's table only.
const eParam_t kClientOnlyId = eParam_t(0x01000200);

class TwoProcessTest : public ::testing::Test {
protected:
    // The local table holds the test parameters plus one integer the server does not know, so a
    // client can name it by name while the server holds no descriptor for it.
    void SetUp() override
    {
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(1);
        FillTestTable(table);
        auto* extra = new IntegerDescriptor;
        extra->SetParamID(kClientOnlyId);
        extra->SetParamIDName("eParamID_ClientOnly");
        extra->SetFactoryDefault(55);
        table->AddDescriptor(extra);

        ASSERT_TRUE(_server.StartPiped({BuildProgram("store_test_server"), "43111"}));
        ASSERT_TRUE(_server.WaitForLine("ready", CaseLeftMs()));
    }
    // Releases every config opened through open before stopping the server.
    void TearDown() override
    {
        for (Config* c : _open)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(c);
        _server.Stop(SIGTERM, CaseLeftMs());
    }
    // Records each config it opens so that TearDown releases it; a null result is not recorded.
    Config* open(const std::string& url = kUrl)
    {
        Config* c = ConfigFactoryImpl::GetInstance()->CreateConfig(url, "");
        if (c)
            _open.push_back(c);
        return c;
    }

    ChildProcess _server;
    std::vector<Config*> _open;
    RecorderPool _recorders;
};

TEST_F(TwoProcessTest, BothUrlFormsConnectAndReadFactoryDefaults)
{
    // The third URL turns caching off, so both the cached and the uncached read paths must give
    // the same factory defaults.
    for (const char* url : {kUrl, kLocalhostUrl, "socket://localhost:43111?caching=false&configid=1"}) {
        Config* c = open(url);
        ASSERT_NE(c, nullptr) << url;
        EXPECT_EQ(c->GetIntegerValue(kIntId), kIntDefault) << url;
        EXPECT_EQ(c->GetIntegerValue(kEnumId), int(kEnumDefault)) << url;
        // bytes starts as "x", so an empty result shows that the call overwrote it.
        std::string text, bytes = "x";
        EXPECT_TRUE(c->GetStringValue(kStringId, text)) << url;
        EXPECT_EQ(text, kStringDefault) << url;
        EXPECT_TRUE(c->GetDataValue(kDataId, bytes)) << url;
        EXPECT_EQ(bytes, "") << url;
        // Unknown to the server: no value, whatever this table's default.
        testing::internal::CaptureStderr();
        // The two-argument form returns false for a parameter the server lacks, and the message on
        // stderr names it by its name from the local table.
        int value = -1;
        EXPECT_FALSE(c->GetIntegerValue(kClientOnlyId, value)) << url;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      "config 1 has no such parameter; eParamID_ClientOnly unknown"),
                  std::string::npos)
            << url;
    }
}

TEST_F(TwoProcessTest, ValuesRoundTripBetweenClients)
{
    Config* writer = open();
    Config* cachedReader = open(kLocalhostUrl);
    ASSERT_TRUE(writer && cachedReader);
    // Cache the defaults first, so the new values must come by event.
    EXPECT_EQ(cachedReader->GetIntegerValue(kIntId), kIntDefault);
    std::string primed;
    // Reading the data value caches it too, so the data also has to arrive by event.
    cachedReader->GetDataValue(kDataId, primed);

    const std::string data("\0\x01\0\xfe\0", 5);
    const std::string text("hello, store");
    // -2147483647 - 1 is the minimum int, written this way so that no literal overflows; it checks
    // that the full range survives the round trip.
    EXPECT_TRUE(writer->SetIntegerValue(kIntId, -2147483647 - 1));
    EXPECT_TRUE(writer->SetStringValue(kStringId, text));
    EXPECT_TRUE(writer->SetDataValue(kDataId, data));
    // Setting the empty string and then the text again means readers must end on the text, not on
    // the empty value sent between.
    EXPECT_TRUE(writer->SetStringValue(kStringId, "")) << "the empty string is a value";
    EXPECT_TRUE(writer->SetStringValue(kStringId, text));

    // A reader opened only after the writes, with no cache, must read everything from the server.
    Config* freshReader = open("socket://127.0.0.1:43111/caching=false&configid=1");
    ASSERT_NE(freshReader, nullptr);
    for (Config* reader : {freshReader, cachedReader}) {
        // The cached reader learns the values by event, each in its time.
        EXPECT_TRUE(WaitUntil(
            [&] {
                std::string gotText, gotData;
                return reader->GetIntegerValue(kIntId) == -2147483647 - 1 &&
                       reader->GetStringValue(kStringId, gotText) && gotText == text &&
                       reader->GetDataValue(kDataId, gotData) && gotData == data;
            },
            CaseLeftMs()));
        // Reading again after the wait makes a mismatch report the actual values.
        EXPECT_EQ(reader->GetIntegerValue(kIntId), -2147483647 - 1);
        std::string gotText, gotData;
        EXPECT_TRUE(reader->GetStringValue(kStringId, gotText));
        EXPECT_TRUE(reader->GetDataValue(kDataId, gotData));
        EXPECT_EQ(gotText, text);
        EXPECT_EQ(gotData, data);
    }
}

TEST_F(TwoProcessTest, EventsReachOtherClientsInOrderOnALibraryThread)
{
    Config* writer = open();
    Config* watcher = open(kLocalhostUrl);
    ASSERT_TRUE(writer && watcher);
    // The recorder listens on a second config, so it hears only events that the server sent on for
    // another client's writes.
    EventRecorder& recorder = _recorders.New();
    ASSERT_TRUE(watcher->AddEventListener(&recorder));

    // The wall-clock times before and after bracket every event timestamp, compared here by whole
    // seconds.
    timeval before;
    gettimeofday(&before, nullptr);
    for (int i = 1; i <= 100; ++i)
        ASSERT_TRUE(writer->SetIntegerValue(kIntId, i));
    // A final data set marks the end: 100 integer events plus this one make the 101 that WaitFor
    // expects.
    ASSERT_TRUE(writer->SetDataValue(kDataId, std::string("\0end", 4)));
    ASSERT_TRUE(recorder.WaitFor(101));
    timeval after;
    gettimeofday(&after, nullptr);

    // The events must come in set order, so index i holds the value i + 1 for the first 100.
    auto events = recorder.Events();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(events[i].id, kIntId);
        EXPECT_EQ(events[i].kind, ValueKind::Integer);
        EXPECT_EQ(events[i].intValue, i + 1);
    }
    EXPECT_EQ(events[100].kind, ValueKind::Data);
    EXPECT_EQ(events[100].bytes, std::string("\0end", 4));
    for (size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        // Each event is delivered on a thread other than the test's own.
        EXPECT_NE(e.thread, std::this_thread::get_id());
        EXPECT_TRUE(e.when.tv_sec >= before.tv_sec && e.when.tv_sec <= after.tv_sec);
        if (i > 0) {
            // Timestamps never decrease: seconds are compared first, and microseconds only when
            // the seconds are equal.
            EXPECT_TRUE(events[i - 1].when.tv_sec < e.when.tv_sec ||
                        (events[i - 1].when.tv_sec == e.when.tv_sec && events[i - 1].when.tv_usec <= e.when.tv_usec));
        }
    }
}

TEST_F(TwoProcessTest, RefusedSetsReturnZero)
{
    Config* c = open();
    ASSERT_NE(c, nullptr);
    // Unknown to the server, unknown to both sides, and then each mismatched value kind: every one
    // of these sets returns false.
    EXPECT_FALSE(c->SetIntegerValue(kClientOnlyId, 1)) << "the server holds no descriptor";
    EXPECT_FALSE(c->SetIntegerValue(kUnknownId, 1)) << "neither side holds one";
    EXPECT_FALSE(c->SetStringValue(kIntId, "7"));
    EXPECT_FALSE(c->SetIntegerValue(kStringId, 7));
    EXPECT_FALSE(c->SetStringValue(kDataId, "7"));
}

// The server's table of the config is emptied and filled with other
// parameters, as when a converter of another model takes a slot. Once the
// store has answered anyone since, no client answers a read of a parameter
// it dropped, from a cache or otherwise: the read says the store has no
// such parameter. A client that fills its table for the new parameters
// reads them.
TEST_F(TwoProcessTest, NoClientReadsWhatAnEmptiedTableDropped)
{
    Config* unwatched = open();
    Config* watched = open(kLocalhostUrl);
    Config* uncached = open("socket://127.0.0.1:43111/caching=false&configid=1");
    Config* writer = open("socket://127.0.0.1:43111/caching=false&configid=1");
    ASSERT_TRUE(unwatched && watched && uncached && writer);
    EventRecorder& recorder = _recorders.New();
    ASSERT_TRUE(watched->AddEventListener(&recorder));
    const std::vector<Config*> readers = {unwatched, watched, uncached};
    // The caching configs hold both values, the watched one by event.
    ASSERT_TRUE(writer->SetIntegerValue(kIntId, 3));
    ASSERT_TRUE(writer->SetStringValue(kStringId, "held"));
    for (Config* reader : readers) {
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::string text;
                return reader->GetIntegerValue(kIntId) == 3 && reader->GetStringValue(kStringId, text) &&
                       text == "held";
            },
            CaseLeftMs()));
    }

    // SIGUSR1 makes the server swap its table for config 1, and it prints "table plain" once it
    // has done so.
    _server.Signal(SIGUSR1);
    ASSERT_TRUE(_server.WaitForLine("table plain", CaseLeftMs()));
    // The store's refusal is an answer: what it sent before reached the
    // others.
    EXPECT_FALSE(writer->SetIntegerValue(kIntId, 4));
    // LastWriteRefusal returns the refusal text for the writer's last set, which names the
    // parameter by its hex id.
    EXPECT_EQ(LastWriteRefusal(writer), "config 1 has no parameter 0x01000100");
    for (Config* reader : readers) {
        testing::internal::CaptureStderr();
        int value = -1;
        // text starts as "x", so the unchanged value shows that the failing read left it
        // untouched.
        std::string text = "x";
        EXPECT_FALSE(reader->GetIntegerValue(kIntId, value));
        EXPECT_FALSE(reader->GetStringValue(kStringId, text));
        EXPECT_EQ(text, "x");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("config 1 has no such parameter; eParamID_TestInteger unknown"), std::string::npos)
            << said;
        EXPECT_NE(said.find("config 1 has no such parameter; eParamID_TestString unknown"), std::string::npos)
            << said;
    }

    // This process's table, filled for the new parameters, reads them.
    testparams::Fill(1);
    // With the local table filled for the new parameters, a set of kSigned must reach every
    // reader, and kText reads back as an empty string.
    ASSERT_TRUE(writer->SetIntegerValue(eParam_t(testparams::kSigned), -9));
    for (Config* reader : readers) {
        EXPECT_TRUE(
            WaitUntil([&] { return reader->GetIntegerValue(eParam_t(testparams::kSigned)) == -9; }, CaseLeftMs()));
        std::string text = "x";
        EXPECT_TRUE(reader->GetStringValue(eParam_t(testparams::kText), text));
        EXPECT_EQ(text, "");
    }
}

TEST_F(TwoProcessTest, ServerDownGivesNullAndLostServerFailsSets)
{
    Config* c = open();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->SetIntegerValue(kIntId, 2));
    testing::internal::CaptureStderr();
    // stderr is captured while the server is gone, and Stop must report exit status 0.
    EXPECT_EQ(_server.Stop(SIGTERM, CaseLeftMs()), 0);
    const auto start = std::chrono::steady_clock::now();
    // The set after the server has stopped fails, and it must fail within the bound checked next.
    EXPECT_FALSE(c->SetIntegerValue(kIntId, 3));
    // Bounded: the reply wait at most, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // With no server listening, CreateConfig returns null for both URL forms, and these are not
    // added to _open.
    EXPECT_EQ(ConfigFactoryImpl::GetInstance()->CreateConfig(kUrl, ""), nullptr);
    EXPECT_EQ(ConfigFactoryImpl::GetInstance()->CreateConfig(kLocalhostUrl, ""), nullptr);
    testing::internal::GetCapturedStderr();
}

// The store's process restarted under a client: the client's config finds
// the new one by itself, reads what it holds (not what the old one held)
// and its listener hears changes again.
TEST_F(TwoProcessTest, RestartedStoreIsFoundAgain)
{
    Config* c = open();
    ASSERT_NE(c, nullptr);
    EventRecorder& heard = _recorders.New();
    ASSERT_TRUE(c->AddEventListener(&heard));
    ASSERT_TRUE(c->SetIntegerValue(kIntId, 2));
    // The value 2 is confirmed before the restart, so the later default shows the new store's
    // state.
    ASSERT_EQ(c->GetIntegerValue(kIntId), 2);

    testing::internal::CaptureStderr();
    ASSERT_EQ(_server.Stop(SIGTERM, CaseLeftMs()), 0);
    // Waits until the client itself notices the lost connection.
    ASSERT_TRUE(WaitUntil([&] { return !ConfigConnected(c); }, CaseLeftMs()));
    int value = -1;
    // While the client is disconnected, the read fails instead of answering the cached 2.
    EXPECT_FALSE(c->GetIntegerValue(kIntId, value)) << "the old store's value is not answered";
    // The new server runs on the same port in a local ChildProcess, because _server has already
    // been stopped.
    ChildProcess again;
    ASSERT_TRUE(again.StartPiped({BuildProgram("store_test_server"), "43111"}));
    ASSERT_TRUE(again.WaitForLine("ready", CaseLeftMs()));
    // The same config reconnects on its own, without being reopened.
    EXPECT_TRUE(WaitUntil([&] { return ConfigConnected(c); }, CaseLeftMs()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c->GetIntegerValue(kIntId), kIntDefault) << "what the new store holds";

    Config* other = open(kLocalhostUrl);
    ASSERT_NE(other, nullptr);
    // Counting first lets WaitFor wait for exactly one more event, the one from the other client's
    // set.
    const size_t before = heard.Events().size();
    ASSERT_TRUE(other->SetIntegerValue(kIntId, 5));
    ASSERT_TRUE(heard.WaitFor(before + 1));
    EXPECT_EQ(heard.Events().back().intValue, 5);
    // again must be stopped here, because TearDown stops only _server.
    EXPECT_EQ(again.Stop(SIGTERM, CaseLeftMs()), 0);
}

} // namespace
