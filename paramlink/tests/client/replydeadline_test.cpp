// A config's reply deadline (ReplyDeadline): while it lives, every request
// through that socket config, from any thread, ends by it: one made past it
// is never sent, one whose wait it ends has an unknown outcome. Other
// configs, and the config once the guard is gone, wait as ever. The
// deadline ends the wait for the reply, not only the send: read on the
// link's own clock, a wait ends at the deadline, long before the reply
// timeout.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "client/linkopen.h"
#include "client/socketlink.h"
#include "events/listenerhub.h"
#include "events/listenerqueue.h"
#include "paramlink/configlink.h"
#include "paramlink/replydeadline.h"
#include "scriptedstore.h"
#include "serverfixture.h"
#include "wire/wireformat.h"

using namespace storetest;

namespace {

using ReplyDeadlineTest = ServerFixture;

TEST_F(ReplyDeadlineTest, AConfigsDeadlineEndsItsRequestsOnly)
{
    const struct {
        const char* name;
        // The config limited and the one set through.
        std::function<Config*()> limited;
        bool setThroughOther;
        int withinMs;
        bool fromAnotherThread;
        bool accepted;
        std::string refusal;
    } cases[] = {
        {"past the deadline: not sent", [this] { return client(); }, false, -1, false, false, ""},
        {"no answer by the deadline", [this] { return clientOf(ScriptedStore::Behaviour::Silent); }, false, 100, false,
         false, kWriteOutcomeUnknown},
        {"another thread through the config: limited", [this] { return client(); }, false, -1,
         true, false, ""},
        {"another config: not limited", [this] { return client(); }, true, -1, false, true, ""},
        {"a config of this process waits for no reply", [this] { return local(); }, false, -1,
         false, true, ""},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config* limited = c.limited();
        ASSERT_NE(limited, nullptr);
        Config* through = c.setThroughOther ? client() : limited;
        ASSERT_NE(through, nullptr);
        bool accepted = false;
        std::string refusal;
        {
            ReplyDeadline deadline(limited, std::chrono::milliseconds(c.withinMs));
            const auto set = [&] {
                accepted = through->SetStringValue(kStringId, c.name);
                refusal = LastWriteRefusal(through);
            };
            if (c.fromAnotherThread)
                std::thread(set).join();
            else
                set();
        }
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(refusal, c.refusal);
        // The guard gone, a config whose store answers takes sets again.
        if (c.refusal.empty()) {
            EXPECT_TRUE(limited->SetStringValue(kStringId, "after"));
        }
    }
    testing::internal::GetCapturedStderr();
}

// Guards nest: the inner one's end puts the outer deadline back, the
// outer one's end none.
TEST_F(ReplyDeadlineTest, AnInnerGuardPutsTheOuterDeadlineBack)
{
    Config* c = client();
    ASSERT_NE(c, nullptr);
    {
        ReplyDeadline outer(c, std::chrono::milliseconds(-1));
        {
            ReplyDeadline inner(c, std::chrono::milliseconds(60000));
            EXPECT_TRUE(c->SetStringValue(kStringId, "inner"));
        }
        EXPECT_FALSE(c->SetStringValue(kStringId, "outer")) << "the outer deadline has passed";
        EXPECT_EQ(LastWriteRefusal(c), "");
    }
    EXPECT_TRUE(c->SetStringValue(kStringId, "none"));
}

// A link to a store that reads requests and answers none, whose clock
// moves step on each look: the request's wait, limited to within, ends
// once the clock has passed the deadline, whatever the reply timeout.
TEST(ReplyDeadlineLinkTest, TheDeadlineEndsTheWaitForTheReply)
{
    ResetTestConfig(kServedTestConfig);
    ScriptedStore store(ScriptedStore::Behaviour::Silent);
    ASSERT_NE(store.Port(), 0);
    paramlink::StoreUrl url;
    std::string error;
    ASSERT_TRUE(paramlink::ParseStoreUrl("socket://127.0.0.1:" + std::to_string(store.Port()) +
                                             "/configid=" + std::to_string(kServedTestConfig),
                                         url, error))
        << error;
    paramlink::wire::FrameBuffer in(4096);
    std::uint64_t connection = 0;
    const int fd = paramlink::OpenLink(url, in, connection, error);
    ASSERT_GE(fd, 0) << error;

    const auto step = std::chrono::milliseconds(50);
    auto looks = std::make_shared<std::atomic<long long>>(0);
    const paramlink::Clock::time_point base = paramlink::Clock().Now();
    paramlink::Clock clock([base, step, looks] { return base + ++*looks * step; });
    auto hub = std::make_shared<paramlink::ListenerHub>();
    auto events = paramlink::ListenerQueue::Start(hub, "config 5");
    auto link = paramlink::SocketLink::Start(url, DescriptorRegistry::GetDescriptorTable(kServedTestConfig), events,
                                             hub, fd, std::move(in), connection, clock);

    const auto within = std::chrono::milliseconds(400);
    const long long before = looks->load();
    link->LimitReplies(within);
    const std::uint32_t tag = link->NextTag();
    std::string frame;
    paramlink::wire::AppendSet(frame, tag, kIntId, ValueKind::Integer, 3, nullptr, 0);
    paramlink::Reply reply;
    EXPECT_EQ(link->Exchange(tag, frame, reply), paramlink::SocketLink::Outcome::NoAnswer);
    const auto waited = (*looks - before) * step;
    EXPECT_GE(waited, within);
    // A few looks past the deadline at most (the turn's end, the last
    // read), far from the reply timeout.
    EXPECT_LE(waited, within + 10 * step);
    static_assert(400 + 10 * 50 < paramlink::kReplyTimeoutMs, "the reply timeout is far");
    link->Close();
}

} // namespace
