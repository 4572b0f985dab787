// What the daemon and the command-line client rely on from a socket config,
// and a client whose server stops answering while it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "eventrecorder.h"
#include "paramlink/configlink.h"
#include "scriptedstore.h"
#include "serverfixture.h"

using namespace storetest;

namespace {

using ClientUseTest = ServerFixture;

// Reads of never-set and unknown parameters, and byte values with NULs,
// through caching and uncaching clients alike.
TEST_F(ClientUseTest, ReadsAsClientsUseThem)
{
    const std::string nulBytes("\0\x01\0\xfe\0", 5);
    Config* serving = local();
    ASSERT_NE(serving, nullptr);
    for (bool caching : {true, false}) {
        SCOPED_TRACE(caching ? "caching" : "uncaching");
        Config* c = client(caching);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(dynamic_cast<MappingConfig*>(c), nullptr);

        EXPECT_EQ(c->GetIntegerValue(kUnknownId), 0);
        int out = 42;
        EXPECT_FALSE(c->GetIntegerValue(kUnknownId, out));
        EXPECT_EQ(out, 42);
        std::string text = "kept";
        EXPECT_FALSE(c->GetStringValue(kUnknownId, text));
        EXPECT_EQ(text, "kept");
        EXPECT_TRUE(c->GetStringValue(kStringId, text));
        EXPECT_EQ(text, kStringDefault) << "never set: the factory default";

        ASSERT_TRUE(serving->SetDataValue(kDataId, nulBytes));
        std::string bytes;
        EXPECT_TRUE(c->GetDataValue(kDataId, bytes));
        EXPECT_EQ(bytes, nulBytes);
        ASSERT_TRUE(c->SetDataValue(kDataId, std::string(3, '\0')));
        EXPECT_TRUE(serving->GetDataValue(kDataId, bytes));
        EXPECT_EQ(bytes, std::string(3, '\0'));
        ASSERT_TRUE(c->SetStringValue(kStringId, std::string("a\0b", 3)));
        EXPECT_TRUE(c->GetStringValue(kStringId, text));
        EXPECT_EQ(text, std::string("a\0b", 3));
        ASSERT_TRUE(serving->SetStringValue(kStringId, kStringDefault));
        release(c);
    }
}

// Two configs on one URL are two connections: each hears every change,
// and releasing one leaves the other working.
TEST_F(ClientUseTest, SecondConfigOnTheSameUrl)
{
    Config* first = client();
    Config* second = client();
    ASSERT_TRUE(first && second);
    ASSERT_NE(first, second);
    EventRecorder& one = _recorders.New();
    EventRecorder& two = _recorders.New();
    ASSERT_TRUE(first->AddEventListener(&one));
    ASSERT_TRUE(second->AddEventListener(&two));
    ASSERT_TRUE(first->SetIntegerValue(kIntId, 1));
    ASSERT_TRUE(one.WaitFor(1));
    ASSERT_TRUE(two.WaitFor(1));

    release(first);
    ASSERT_TRUE(second->SetIntegerValue(kIntId, 2));
    ASSERT_TRUE(two.WaitFor(2));
    EXPECT_EQ(two.Events()[1].intValue, 2);
    EXPECT_EQ(one.Events().size(), 1u) << "nothing after release";
    EXPECT_EQ(second->GetIntegerValue(kIntId), 2);
}

// A caching config answers from its cache only once a read on its
// connection went to the store: a store writes a round's events before its
// acknowledgements only to the clients that have asked it for a value, so
// an event a listening config holds may be older than a value another
// client has had acknowledged. The scripted store answers every read with 1
// and announces 5.
TEST(CachingClientTest, TheFirstReadOfAConnectionGoesToTheStore)
{
    const int id = 9;
    FillTestTable(DescriptorRegistry::GetDescriptorTable(id));
    for (bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "listening" : "not listening");
        ScriptedStore server(ScriptedStore::Behaviour::Answering);
        ASSERT_NE(server.Port(), 0);
        Config* c = ConfigFactoryImpl::GetInstance()->CreateConfig(
            "socket://127.0.0.1:" + std::to_string(server.Port()) + "/caching=true&configid=" + std::to_string(id), "");
        ASSERT_NE(c, nullptr);
        EventRecorder heard;
        if (listening) {
            ASSERT_TRUE(c->AddEventListener(&heard));
        }
        // The event is in the cache once a set's reply, which follows it,
        // was read.
        server.Announce(kIntId, 5);
        ASSERT_TRUE(c->SetStringValue(kStringId, "after"));
        const int sent = server.Requests();
        EXPECT_EQ(c->GetIntegerValue(kIntId), 1) << "answered from the cache before any read went to the store";
        EXPECT_EQ(server.Requests(), sent + 1);
        server.Announce(kIntId, 5);
        ASSERT_TRUE(c->SetStringValue(kStringId, "again"));
        EXPECT_EQ(c->GetIntegerValue(kIntId), 5) << "the second read, from the cache";
        EXPECT_EQ(server.Requests(), sent + 2) << "the set only";
        if (listening) {
            ASSERT_TRUE(heard.WaitFor(2));
            c->RemoveEventListener(&heard);
        }
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(c);
    }
}

// A store of the oldest version of the protocol still spoken refuses this
// library's: the client greets it again in that version and works; a store
// that speaks neither is refused with its reason.
TEST(ClientOfAnOlderStore, GreetsItInTheOldestVersionStillSpoken)
{
    const int id = 9;
    FillTestTable(DescriptorRegistry::GetDescriptorTable(id));
    const struct {
        std::uint16_t speaks;
        bool connects;
        int greetings;
    } cases[] = {
        {paramlink::wire::kVersion, true, 1},
        {paramlink::wire::kOldestVersion, true, 2},
        {paramlink::wire::kOldestVersion - 1, false, 2},
        {paramlink::wire::kVersion + 1, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speaks);
        ScriptedStore server(ScriptedStore::Behaviour::Answering);
        ASSERT_NE(server.Port(), 0);
        server.SpeakOnly(c.speaks);
        std::string error;
        Config* config = TryCreateConfig(
            "socket://127.0.0.1:" + std::to_string(server.Port()) + "/caching=true&configid=" + std::to_string(id),
            error);
        EXPECT_EQ(config != nullptr, c.connects) << error;
        EXPECT_EQ(server.Greetings(), c.greetings);
        if (!config) {
            EXPECT_NE(error.find("the server speaks version " + std::to_string(c.speaks)), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(server.LastVersion(), c.speaks);
        EXPECT_TRUE(config->SetIntegerValue(kIntId, 3));
        EXPECT_EQ(config->GetIntegerValue(kIntId), 1);
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(config);
    }
}

TEST(ClientOfSilentServer, WaitsAreBoundedAndFailuresReported)
{
    const int id = 9;
    FillTestTable(DescriptorRegistry::GetDescriptorTable(id));
    for (ScriptedStore::Behaviour then : {ScriptedStore::Behaviour::Silent, ScriptedStore::Behaviour::CloseAtRequest}) {
        const bool silent = then == ScriptedStore::Behaviour::Silent;
        SCOPED_TRACE(silent ? "silent" : "closing");
        ScriptedStore server(then);
        ASSERT_NE(server.Port(), 0);
        // From before the connection: a closing server can be noticed at once.
        testing::internal::CaptureStderr();
        Config* c = ConfigFactoryImpl::GetInstance()->CreateConfig(
            "socket://127.0.0.1:" + std::to_string(server.Port()) + "/caching=true&configid=" + std::to_string(id), "");
        if (!c)
            testing::internal::GetCapturedStderr();
        ASSERT_NE(c, nullptr);
        const auto before = std::chrono::steady_clock::now();
        EXPECT_FALSE(c->SetIntegerValue(kIntId, 3));
        // Bounded: the reply wait, with room for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
        int value = 5;
        if (!silent) {
            EXPECT_FALSE(c->GetIntegerValue(kIntId, value)) << "nothing cached, no server";
            EXPECT_EQ(value, 5);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        if (!silent) {
            EXPECT_NE(said.find("lost"), std::string::npos) << said;
        }
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(c);
    }
}

} // namespace
