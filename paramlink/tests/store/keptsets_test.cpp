// Clients' sets the serving process keeps before it takes them: such a set
// waits, unanswered and out of the config, until the keeper settles it;
// taken, it is in the config and heard as its client's before the client
// is answered; refused, nothing of it shows. The config's own checks and a
// refusal of clients' sets come first, the process's own sets and other
// parameters' sets never wait, and a client or a server gone meanwhile
// costs nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "childprocess.h"
#include "eventrecorder.h"
#include "paramlink/configlink.h"
#include "paramlink/keptsets.h"
#include "rawpeer.h"
#include "serverfixture.h"

using namespace storetest;
using tovik::test::WaitUntil;

namespace {

const int kWait = 30000;

// A set on a thread of its own: "taken", or the reason the store gave
// (LastWriteRefusal is the setting thread's).
std::future<std::string> SetOnItsOwn(Config* c, const std::string& value)
{
    return std::async(std::launch::async, [c, value] {
        return c->SetStringValue(kStringId, value) ? std::string("taken") : LastWriteRefusal(c);
    });
}

// Records the values of the test string and whether each change was the
// listening config's own write.
class OriginRecorder : public ConfigEventListener {
public:
    int StringChanged(eParam_t id, std::string& value, timeval) override
    {
        EventOrigin origin;
        CurrentEventOrigin(origin);
        std::lock_guard<std::mutex> lock(_mutex);
        if (id == kStringId)
            _heard.push_back(value + (origin.own ? " (own)" : ""));
        return 0;
    }
    std::vector<std::string> Heard()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _heard;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _heard;
};

class KeptSetsTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        ASSERT_TRUE(KeepClientSetsOf(_id, {kStringId, kIntId}, [this] { ++_waits; }));
    }
    void TearDown() override
    {
        // The store outlives the test: nothing kept or waiting after it.
        KeepClientSetsOf(_id, {}, nullptr);
        TakeSetsToKeep(_id);
        SettleSetsToKeep(_id, "the test is over");
        RefuseClientSetsOf(_id, {}, "");
        ServerFixture::TearDown();
    }
    // The sets that wait, once n have come.
    std::vector<SetToKeep> taken(int n)
    {
        EXPECT_TRUE(WaitUntil([&] { return _waits >= n; }, kWait)) << _waits;
        return TakeSetsToKeep(_id);
    }
    std::string text(Config* c)
    {
        std::string value;
        EXPECT_TRUE(c->GetStringValue(kStringId, value));
        return value;
    }

    std::atomic<int> _waits{0};
};

TEST_F(KeptSetsTest, ASetWaitsUntilKeptThenIsInTheConfigBeforeItsAnswer)
{
    Config* serving = local();
    Config* c = client();
    Config* other = client();
    ASSERT_TRUE(serving && c && other);
    OriginRecorder own, others;
    ASSERT_TRUE(c->AddEventListener(&own));
    ASSERT_TRUE(other->AddEventListener(&others));

    std::future<std::string> set = SetOnItsOwn(c, "kept");
    const std::vector<SetToKeep> sets = taken(1);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].id, kStringId);
    EXPECT_EQ(sets[0].kind, ValueKind::String);
    EXPECT_EQ(sets[0].bytes, "kept");
    // Not in the config, not answered; the same connection and the others
    // go on meanwhile.
    EXPECT_EQ(text(serving), kStringDefault);
    EXPECT_EQ(text(other), kStringDefault);
    EXPECT_TRUE(c->SetDataValue(kDataId, "not kept")) << "a parameter whose sets are not kept";
    EXPECT_TRUE(serving->SetIntegerValue(kIntId, 3)) << "the process's own set";
    EXPECT_EQ(set.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_EQ(_waits, 1);

    ASSERT_TRUE(SettleSetsToKeep(_id, ""));
    EXPECT_EQ(set.get(), "taken");
    EXPECT_EQ(text(serving), "kept");
    // Its client was answered after its change: a caching read has it.
    EXPECT_EQ(text(c), "kept");
    ASSERT_TRUE(WaitUntil([&] { return own.Heard().size() == 1 && others.Heard().size() == 1; }, kWait));
    EXPECT_EQ(own.Heard(), std::vector<std::string>{"kept (own)"});
    EXPECT_EQ(others.Heard(), std::vector<std::string>{"kept"});
    ASSERT_TRUE(c->RemoveEventListener(&own));
    ASSERT_TRUE(other->RemoveEventListener(&others));
}

// Refused by the keeper: the client is told its reason, and nothing of the
// value shows, no event either (the next change heard is the one after).
TEST_F(KeptSetsTest, ASetNotKeptIsRefusedWithTheKeepersReasonAndLeavesNoTrace)
{
    Config* serving = local();
    Config* c = client();
    ASSERT_TRUE(serving && c);
    OriginRecorder heard;
    ASSERT_TRUE(c->AddEventListener(&heard));
    std::future<std::string> set = SetOnItsOwn(c, "lost");
    ASSERT_EQ(taken(1).size(), 1u);
    ASSERT_TRUE(SettleSetsToKeep(_id, "the disk is full"));
    EXPECT_EQ(set.get(), "the disk is full");
    EXPECT_EQ(text(serving), kStringDefault);
    EXPECT_EQ(text(c), kStringDefault);
    ASSERT_TRUE(serving->SetStringValue(kStringId, "after"));
    ASSERT_TRUE(WaitUntil([&] { return !heard.Heard().empty(); }, kWait));
    EXPECT_EQ(heard.Heard(), std::vector<std::string>{"after"});
    ASSERT_TRUE(c->RemoveEventListener(&heard));
}

// What the config refuses anyway is refused at once, with its own reason,
// and waits for nothing: a value its table does not take, and a set while
// clients' sets of the parameter are refused.
TEST_F(KeptSetsTest, TheConfigsChecksComeFirst)
{
    Config* c = client();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(HoldIntegersToTable(_id, IntegerHold::ClientSets));
    const struct {
        const char* name;
        std::function<bool()> set;
        std::string refusal;
    } cases[] = {
        {"too long", [c] { return c->SetStringValue(kStringId, std::string(8193, 's')); },
         "a value of 8193 bytes for parameter eParamID_TestString of config " + std::to_string(_id) +
             " is too long (at most 8192)"},
        {"a value the table does not hold", [c] { return c->SetIntegerValue(kIntId, 11); },
         "11 is not a value of parameter eParamID_TestInteger of config " + std::to_string(_id) +
             " (it holds 0 to 10)"},
        {"clients' sets refused", [c] {
             RefuseClientSetsOf(kServedTestConfig, {kStringId}, "cannot be kept now");
             return c->SetStringValue(kStringId, "refused");
         },
         "cannot be kept now"},
    };
    for (const auto& s : cases) {
        SCOPED_TRACE(s.name);
        EXPECT_FALSE(s.set());
        EXPECT_EQ(LastWriteRefusal(c), s.refusal);
    }
    EXPECT_EQ(_waits, 0);
    EXPECT_TRUE(TakeSetsToKeep(_id).empty());
    HoldIntegersToTable(_id, IntegerHold::None);
}

// Sets of one parameter by two clients go in in the order they came, each
// heard, the last one held.
TEST_F(KeptSetsTest, SetsGoInInTheOrderTheyCame)
{
    Config* serving = local();
    Config* a = client();
    Config* b = client();
    ASSERT_TRUE(serving && a && b);
    OriginRecorder heard;
    ASSERT_TRUE(serving->AddEventListener(&heard));
    std::future<std::string> first = SetOnItsOwn(a, "first");
    ASSERT_TRUE(WaitUntil([&] { return _waits == 1; }, kWait));
    std::future<std::string> second = SetOnItsOwn(b, "second");
    const std::vector<SetToKeep> sets = taken(2);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].bytes, "first");
    EXPECT_EQ(sets[1].bytes, "second");
    ASSERT_TRUE(SettleSetsToKeep(_id, ""));
    EXPECT_EQ(first.get(), "taken");
    EXPECT_EQ(second.get(), "taken");
    EXPECT_EQ(text(serving), "second");
    ASSERT_TRUE(WaitUntil([&] { return heard.Heard().size() == 2; }, kWait));
    EXPECT_EQ(heard.Heard(), (std::vector<std::string>{"first", "second"}));
    ASSERT_TRUE(serving->RemoveEventListener(&heard));
}

// A client that sends sets without waiting for their answers: past
// kMaxSetsToKeep waiting, a set is refused at once with the reason; the
// others are answered once settled, in order.
TEST_F(KeptSetsTest, SetsPastTheBoundAreRefusedAtOnce)
{
    RawPeer peer(_port);
    ASSERT_TRUE(peer.Greet(_id));
    std::string frames;
    for (std::uint32_t tag = 1; tag <= kMaxSetsToKeep + 1; ++tag)
        paramlink::wire::AppendSet(frames, tag, std::uint32_t(kIntId), ValueKind::Integer, int(tag % 10), nullptr, 0);
    ASSERT_TRUE(peer.Send(frames));
    paramlink::wire::Message reply;
    ASSERT_TRUE(peer.Read(reply, kWait));
    EXPECT_EQ(reply.tag, kMaxSetsToKeep + 1);
    EXPECT_EQ(reply.status, paramlink::wire::kRefused);
    EXPECT_EQ(std::string(reply.bytes, reply.length),
              "1024 sets wait to be kept in config " + std::to_string(_id) +
                  "; this one is not taken: set it again once they are answered");
    ASSERT_EQ(taken(int(kMaxSetsToKeep)).size(), kMaxSetsToKeep);
    ASSERT_TRUE(SettleSetsToKeep(_id, ""));
    for (std::uint32_t tag = 1; tag <= kMaxSetsToKeep; ++tag) {
        // The changes' events come before the answers.
        do
            ASSERT_TRUE(peer.Read(reply, kWait)) << tag;
        while (reply.type == paramlink::wire::MsgType::Event);
        EXPECT_EQ(reply.tag, tag);
        EXPECT_EQ(reply.status, paramlink::wire::kOk);
    }
}

// The client, or the whole server, gone while its set waits: the set is
// settled all the same (taken: it is in the config), and nobody answered.
TEST_F(KeptSetsTest, ASetWhoseClientOrServerWentIsSettledAllTheSame)
{
    Config* serving = local();
    ASSERT_NE(serving, nullptr);
    for (bool serverGone : {false, true}) {
        SCOPED_TRACE(serverGone ? "the server gone" : "the client gone");
        const std::string value = serverGone ? "server gone" : "client gone";
        {
            RawPeer peer(_port);
            ASSERT_TRUE(peer.Greet(_id));
            std::string frame;
            paramlink::wire::AppendSet(frame, 1, std::uint32_t(kStringId), ValueKind::String, 0, value.data(),
                                       value.size());
            ASSERT_TRUE(peer.Send(frame));
            ASSERT_EQ(taken(serverGone ? 2 : 1).size(), 1u);
        }
        if (serverGone)
            _server.reset();
        ASSERT_TRUE(SettleSetsToKeep(_id, ""));
        EXPECT_EQ(text(serving), value);
    }
}

} // namespace
