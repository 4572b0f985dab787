// A greeting or a reply that came before its deadline is read, even when
// the thread waiting for it wakes only after the deadline. The link's
// clock stands for such a thread: each look at it waits until the store's
// answers wait in the client's socket, then finds more time gone by.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "childprocess.h"
#include "client/linkopen.h"
#include "client/socketlink.h"
#include "events/listenerhub.h"
#include "events/listenerqueue.h"
#include "manualclock.h"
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
    const paramlink::Clock::time_point base = paramlink::Clock().Now();
    auto looks = std::make_shared<std::atomic<int>>(0);
    return paramlink::Clock([&store, answers, step, base, looks] {
        tovik::test::WaitUntil([&] { return store.AnswersTaken() >= answers; }, 30000);
        return base + ++*looks * step;
    });
}

class LateWakeTest : public ::testing::Test {
protected:
    // A link to the store whose deadlines are read on clock.
    std::shared_ptr<paramlink::SocketLink> Link(const ScriptedStore& store, paramlink::Clock clock)
    {
        paramlink::wire::FrameBuffer in(4096);
        std::uint64_t connection = 0;
        std::string error;
        paramlink::StoreUrl url = _url;
        url.port = store.Port();
        const int fd = paramlink::OpenLink(url, in, connection, error);
        EXPECT_GE(fd, 0) << error;
        if (fd < 0)
            return nullptr;
        auto hub = std::make_shared<paramlink::ListenerHub>();
        auto events = paramlink::ListenerQueue::Start(hub, "config 5");
        return paramlink::SocketLink::Start(url, DescriptorRegistry::GetDescriptorTable(kServedTestConfig), events,
                                            hub, fd, std::move(in), connection, std::move(clock));
    }
    // A set of a data value of that many bytes, and how it went.
    static paramlink::SocketLink::Outcome SetData(paramlink::SocketLink& link, size_t valueBytes)
    {
        const std::uint32_t tag = link.NextTag();
        std::string frame;
        const std::string value(valueBytes, 'd');
        paramlink::wire::AppendSet(frame, tag, kDataId, ValueKind::Data, 0, value.data(), value.size());
        paramlink::Reply reply;
        return link.Exchange(tag, frame, reply);
    }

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

class LateWakeLinkTest : public LateWakeTest {
protected:
    // A link to the store whose looks at the clock find step gone by, once
    // the greeting and the reply wait in its socket.
    std::shared_ptr<paramlink::SocketLink> link(std::chrono::milliseconds step)
    {
        return Link(_store, lateWaker(_store, _answers += 2, step));
    }

    // The store's answers to the links made so far: greetings and replies.
    int _answers = 0;
};

// The reply is there before the reader's first look past the request's
// own: the second look (the first of the wait) is still before the
// deadline, every later one past it, so the spin and the waits are over
// at once and the reply is read after them.
TEST_F(LateWakeLinkTest, AReplyThatCameInTimeIsRead)
{
    auto late = link(std::chrono::milliseconds(paramlink::kReplyTimeoutMs * 2 / 3));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(SetData(*late, 1), paramlink::SocketLink::Outcome::Answered);
    late->Close();
}

// Every look finds the deadline gone, the first of the wait among them: a
// waiter that slept past the deadline before it read at all still reads
// the reply that came meanwhile, whatever the request's size.
TEST_F(LateWakeLinkTest, AReplyThereWhenTheWaiterFirstLooksIsRead)
{
    const size_t sizes[] = {1, 1u << 20};
    for (size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        auto late = link(std::chrono::milliseconds(paramlink::ReplyTimeoutMs(bytes) + 1000));
        ASSERT_NE(late, nullptr);
        EXPECT_EQ(SetData(*late, bytes), paramlink::SocketLink::Outcome::Answered);
        late->Close();
    }
}

// A request waits for its reply the longer the more bytes it carries: 4 s
// after a request was sent, a small one's reply is given up for, while a
// MiB's (which may take 11 s) is still waited for, and read once the store
// answers. The link's clock stands still but when the test moves it.
TEST_F(LateWakeTest, ARequestWaitsForItsReplyLongerTheMoreBytesItCarries)
{
    const struct {
        size_t bytes;
        paramlink::SocketLink::Outcome outcome;
    } rows[] = {
        {1, paramlink::SocketLink::Outcome::NoAnswer},
        {1u << 20, paramlink::SocketLink::Outcome::Answered},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        ScriptedStore store(ScriptedStore::Behaviour::Held);
        ManualClock clock;
        auto link = Link(store, clock.Clock());
        ASSERT_NE(link, nullptr);
        std::atomic<bool> done{false};
        paramlink::SocketLink::Outcome outcome = paramlink::SocketLink::Outcome::NotSent;
        // The caller's first look at the clock takes the time its request
        // went out: the time moves only after it, not once the store has
        // the bytes (the sender may not have returned yet).
        const int looksBefore = clock.Looks();
        std::thread caller([&] {
            outcome = SetData(*link, row.bytes);
            done = true;
        });
        ASSERT_TRUE(tovik::test::WaitUntil(
            [&] { return store.Requests() == 1 && clock.Looks() > looksBefore; }, 30000));
        clock.Advance(paramlink::kReplyTimeoutMs + 1000);
        const int looks = clock.Looks();
        ASSERT_TRUE(tovik::test::WaitUntil([&] { return done || clock.Looks() >= looks + 2; }, 30000));
        store.LetGo();
        caller.join();
        EXPECT_EQ(outcome, row.outcome);
        link->Close();
    }
}

// A request waits for its reply the longer the more bytes it carries,
// which must reach the store first.
TEST(ReplyTimeTest, GrowsWithTheRequestsBytes)
{
    const struct {
        size_t bytes;
        int ms;
    } rows[] = {{0, 3000}, {1, 3000}, {64u << 10, 3500}, {1u << 20, 11000}, {(1u << 20) + (512u << 10), 15000}};
    for (const auto& row : rows)
        EXPECT_EQ(paramlink::ReplyTimeoutMs(row.bytes), row.ms) << row.bytes;
}

} // namespace
