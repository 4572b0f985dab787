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

// Guards on one config nest: while several live, the earliest of their
// deadlines holds, a later one never lifts an earlier one; as each ends,
// those still living hold, in whatever order they end.
TEST_F(ReplyDeadlineTest, NestedGuardsKeepTheEarliestLiveDeadline)
{
    const struct {
        const char* name;
        // The guards' within, made first and second.
        int firstMs;
        int secondMs;
        // The first made ends first (else the second).
        bool firstEndsFirst;
        // A set taken with both guards, after the one end, after both.
        bool takenWithBoth;
        bool takenAfterOne;
        bool takenAfterBoth;
    } cases[] = {
        {"an inner guard's end puts the outer deadline back", 60000, -1, false, false, true, true},
        {"an inner later deadline does not lift the outer passed one", -1, 60000, false, false, false, true},
        {"the outer passed deadline ends first: the inner one holds", -1, 60000, true, false, true, true},
        {"the outer far deadline ends first: the inner passed one holds", 60000, -1, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config* config = client();
        ASSERT_NE(config, nullptr);
        const auto taken = [config](const char* when) {
            const bool accepted = config->SetStringValue(kStringId, when);
            // Past a deadline nothing is sent: no outcome to tell.
            EXPECT_EQ(LastWriteRefusal(config), "") << when;
            return accepted;
        };
        auto first = std::make_unique<ReplyDeadline>(config, std::chrono::milliseconds(c.firstMs));
        auto second = std::make_unique<ReplyDeadline>(config, std::chrono::milliseconds(c.secondMs));
        EXPECT_EQ(taken("with both"), c.takenWithBoth);
        (c.firstEndsFirst ? first : second).reset();
        EXPECT_EQ(taken("after one"), c.takenAfterOne);
        (c.firstEndsFirst ? second : first).reset();
        EXPECT_EQ(taken("after both"), c.takenAfterBoth);
    }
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
