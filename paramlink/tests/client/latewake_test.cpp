// A greeting or a reply that came before its deadline is read, even when
// the thread waiting for it wakes only after the deadline. The link's
// clock stands for such a thread: each look at it waits until the store's
// answers wait in the client's socket, then finds more time gone by.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "childprocess.h"
#include "client/linkopen.h"
#include "client/socketlink.h"
#include "events/listenerhub.h"
#include "events/listenerqueue.h"
#include "paramlink/descriptortable.h"
#include "scriptedstore.h"
#include "testtable.h"
#include "wire/wireformat.h"

using namespace storetest;

namespace {

// Each look finds step more gone by since the last, once `answers` of the
// store's answers are in the client's socket.
paramlink::Clock lateWaker(const ScriptedStore& store, int answers, std::chrono::milliseconds step)
{
    const auto base = std::chrono::steady_clock::now();
    auto looks = std::make_shared<std::atomic<int>>(0);
    return paramlink::Clock([&store, answers, step, base, looks] {
        tovik::test::WaitUntil([&] { return store.AnswersTaken() >= answers; }, 30000);
        return base + ++*looks * step;
    });
}

class LateWakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTestConfig(kServedTestConfig);
        ASSERT_NE(_store.Port(), 0);
        std::string error;
        ASSERT_TRUE(paramlink::ParseStoreUrl("socket://127.0.0.1:" + std::to_string(_store.Port()) +
                                                 "/configid=" + std::to_string(kServedTestConfig),
                                             _url, error))
            << error;
    }

    ScriptedStore _store{ScriptedStore::Behaviour::Answering};
    paramlink::StoreUrl _url;
};

// The greeting's second look at the clock finds its deadline a second
// past; the welcome came in time.
TEST_F(LateWakeTest, AGreetingThatCameInTimeIsRead)
{
    paramlink::wire::FrameBuffer in(4096);
    std::uint64_t connection = 0;
    std::string error;
    const int fd = paramlink::OpenLink(_url, in, connection, error,
                                       lateWaker(_store, 1, std::chrono::milliseconds(paramlink::kReplyTimeoutMs + 1000)));
    EXPECT_GE(fd, 0) << error;
    EXPECT_EQ(connection, 7u);
    if (fd >= 0)
        close(fd);
}

// The reply is there before the reader's first look past the request's
// own: its spin and its waits are over at once, and the reply is read
// after them.
TEST_F(LateWakeTest, AReplyThatCameInTimeIsRead)
{
    paramlink::wire::FrameBuffer in(4096);
    std::uint64_t connection = 0;
    std::string error;
    const int fd = paramlink::OpenLink(_url, in, connection, error);
    ASSERT_GE(fd, 0) << error;
    auto hub = std::make_shared<paramlink::ListenerHub>();
    auto events = paramlink::ListenerQueue::Start(hub, "config 5");
    // The second look (the first of the wait) is still before the
    // deadline; every later one is past it.
    auto link = paramlink::SocketLink::Start(_url, DescriptorRegistry::GetDescriptorTable(kServedTestConfig), events,
                                             hub, fd, std::move(in), connection,
                                             lateWaker(_store, 2, std::chrono::milliseconds(2000)));
    const std::uint32_t tag = link->NextTag();
    std::string frame;
    paramlink::wire::AppendSet(frame, tag, kIntId, ValueKind::Integer, 3, nullptr, 0);
    paramlink::Reply reply;
    EXPECT_EQ(link->Exchange(tag, frame, reply), paramlink::SocketLink::Outcome::Answered);
    EXPECT_EQ(reply.status, paramlink::wire::kOk);
    link->Close();
}

} // namespace
