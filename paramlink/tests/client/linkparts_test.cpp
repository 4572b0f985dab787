// The parts of a socket config's link, without a socket: the cache of the
// values it has seen, the matching of replies to waiting requests, who
// reads the socket when, and the pauses between reconnect attempts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "childprocess.h"
#include "client/livedeadlines.h"
#include "client/readturn.h"
#include "client/reconnectpause.h"
#include "client/replywaiters.h"
#include "client/valuecache.h"
#include "testtables.h"
#include "wire/wireformat.h"

using paramlink::LiveDeadlines;
using paramlink::ReadTurn;
using paramlink::ReconnectPause;
using paramlink::Reply;
using paramlink::ReplyWaiters;
using paramlink::StoredValue;
using paramlink::ValueCache;
using paramlink::ValueFields;
using paramlink::Waiter;
namespace wire = paramlink::wire;

namespace {

ValueFields integer(int value)
{
    ValueFields v;
    v.kind = ValueKind::Integer;
    v.intValue = value;
    return v;
}

ValueFields text(const char* s)
{
    ValueFields v;
    v.kind = ValueKind::String;
    v.bytes = s;
    v.length = std::strlen(s);
    return v;
}

StoredValue stored(const ValueFields& v)
{
    StoredValue s;
    s.Assign(v.kind, v.intValue, v.bytes, v.length);
    return s;
}

class ValueCacheTest : public ::testing::Test {
protected:
    ValueCacheTest() : _table(3) { storetest::FillTestTable(&_table); }
    DescriptorTable _table;
};

// Events fill the cache only for ids of this process's table, so a peer
// cannot grow it; a reply's value is held for the id it was asked under.
// Nothing is answered before a reply has brought a value since the cache
// was emptied (until then the store may write an event after an
// acknowledgement). A read finds a value of the kind asked for only.
TEST_F(ValueCacheTest, HoldsEventsOfItsTableAndRequestedValues)
{
    ValueCache cache(true, &_table);
    StoredValue out;
    EXPECT_FALSE(cache.Get(storetest::kIntId, ValueKind::Integer, out));

    cache.PutEvent(storetest::kIntId, integer(5));
    cache.PutEvent(storetest::kStringId, text("on"));
    cache.PutEvent(storetest::kUnknownId, integer(9));
    EXPECT_FALSE(cache.Get(storetest::kIntId, ValueKind::Integer, out)) << "answered before any reply";

    // A reply's value is taken whatever the table holds: it was asked for.
    cache.Put(storetest::kUnknownId, stored(integer(4)));
    ASSERT_TRUE(cache.Get(storetest::kUnknownId, ValueKind::Integer, out));
    EXPECT_EQ(out.intValue, 4);
    ASSERT_TRUE(cache.Get(storetest::kIntId, ValueKind::Integer, out));
    EXPECT_EQ(out.intValue, 5);
    ASSERT_TRUE(cache.Get(storetest::kStringId, ValueKind::String, out));
    EXPECT_EQ(out.bytes, "on");
    EXPECT_FALSE(cache.Get(storetest::kStringId, ValueKind::Integer, out));

    // A later event replaces what a reply brought.
    cache.PutEvent(storetest::kUnknownId, integer(9));
    cache.PutEvent(storetest::kIntId, integer(6));
    ASSERT_TRUE(cache.Get(storetest::kIntId, ValueKind::Integer, out));
    EXPECT_EQ(out.intValue, 6);
    ASSERT_TRUE(cache.Get(storetest::kUnknownId, ValueKind::Integer, out));
    EXPECT_EQ(out.intValue, 4) << "an event of an id outside the table";

    cache.Clear();
    EXPECT_FALSE(cache.Get(storetest::kIntId, ValueKind::Integer, out));
    EXPECT_FALSE(cache.Get(storetest::kUnknownId, ValueKind::Integer, out));
    cache.PutEvent(storetest::kIntId, integer(7));
    EXPECT_FALSE(cache.Get(storetest::kIntId, ValueKind::Integer, out)) << "answered after a clear before any reply";
}

// An id added to the table later is cached from then on.
TEST_F(ValueCacheTest, FollowsTheTableAsItChanges)
{
    ValueCache cache(true, &_table);
    cache.Put(storetest::kIntId, stored(integer(0)));
    const eParam_t added = eParam_t(0x01000150);
    cache.PutEvent(added, integer(1));
    StoredValue out;
    EXPECT_FALSE(cache.Get(added, ValueKind::Integer, out));
    _table.AddDescriptor(tovik::test::MakeDescriptor<IntegerDescriptor>(added, "eParamID_TestAdded"));
    cache.PutEvent(added, integer(2));
    ASSERT_TRUE(cache.Get(added, ValueKind::Integer, out));
    EXPECT_EQ(out.intValue, 2);
}

TEST_F(ValueCacheTest, OffHoldsNothing)
{
    ValueCache cache(false, &_table);
    cache.PutEvent(storetest::kIntId, integer(5));
    cache.Put(storetest::kStringId, stored(text("on")));
    StoredValue out;
    EXPECT_FALSE(cache.On());
    EXPECT_FALSE(cache.Get(storetest::kIntId, ValueKind::Integer, out));
    EXPECT_FALSE(cache.Get(storetest::kStringId, ValueKind::String, out));
}

wire::Message reply(std::uint32_t tag, std::uint8_t status)
{
    wire::Message msg;
    msg.type = wire::MsgType::Reply;
    msg.tag = tag;
    msg.status = status;
    return msg;
}

class ReplyWaitersTest : public ::testing::Test {
protected:
    ReplyWaitersTest() : _table(3), _cache(true, &_table) { storetest::FillTestTable(&_table); }
    DescriptorTable _table;
    ValueCache _cache;
    ReplyWaiters _waiters;
    std::vector<wire::ListedParam> _none;
};

// A reply goes to the waiting request of its tag only, once; what it
// carries lands in that request's reply.
TEST_F(ReplyWaitersTest, AReplyGoesToTheRequestOfItsTag)
{
    Reply first, second;
    Waiter one(1, nullptr, &first), two(2, nullptr, &second);
    _waiters.Add(&one);
    _waiters.Add(&two);

    wire::Message answer = reply(2, wire::kOk);
    const ValueFields value = text("abc");
    static_cast<ValueFields&>(answer) = value;
    answer.hasValue = true;
    _waiters.Answer(answer, _none, _cache);
    EXPECT_FALSE(one.done);
    ASSERT_TRUE(two.done);
    EXPECT_TRUE(two.answered);
    EXPECT_EQ(second.status, wire::kOk);
    ASSERT_TRUE(second.hasValue);
    EXPECT_EQ(second.value.bytes, "abc");

    // A second answer of the tag finds nobody waiting, nor does an unknown
    // tag: both are dropped.
    _waiters.Answer(reply(2, wire::kRefused), _none, _cache);
    _waiters.Answer(reply(3, wire::kOk), _none, _cache);
    EXPECT_EQ(second.status, wire::kOk);
    EXPECT_FALSE(one.done);

    // A refusal carries its reason; a listing its entries.
    wire::Message refused = reply(1, wire::kRefused);
    refused.bytes = "no";
    refused.length = 2;
    std::vector<wire::ListedParam> listing(1);
    listing[0].idName = "eParamID_TestInteger";
    _waiters.Answer(refused, listing, _cache);
    ASSERT_TRUE(one.answered);
    EXPECT_EQ(first.reason, "no");
    ASSERT_EQ(first.listing.size(), 1u);
    EXPECT_EQ(first.listing[0].idName, "eParamID_TestInteger");
}

// The value is cached under the id the request names, and only when it
// asks for that.
TEST_F(ReplyWaitersTest, CachesTheValueWhenAsked)
{
    const std::uint32_t param = storetest::kIntId;
    Reply cached, plain;
    Waiter asks(1, &param, &cached), doesNot(2, nullptr, &plain);
    _waiters.Add(&asks);
    _waiters.Add(&doesNot);
    wire::Message answer = reply(2, wire::kOk);
    static_cast<ValueFields&>(answer) = integer(3);
    answer.hasValue = true;
    _waiters.Answer(answer, _none, _cache);
    StoredValue out;
    EXPECT_FALSE(_cache.Get(param, ValueKind::Integer, out));
    answer.tag = 1;
    answer.intValue = 8;
    _waiters.Answer(answer, _none, _cache);
    ASSERT_TRUE(_cache.Get(param, ValueKind::Integer, out));
    EXPECT_EQ(out.intValue, 8);
}

// The next reader is the first request still waiting; a dropped socket
// leaves every request done and unanswered.
TEST_F(ReplyWaitersTest, WakesTheNextWaiterAndFailsAll)
{
    EXPECT_FALSE(_waiters.WakeNext());
    Reply a, b;
    Waiter first(1, nullptr, &a), second(2, nullptr, &b);
    _waiters.Add(&first);
    _waiters.Add(&second);
    EXPECT_TRUE(_waiters.WakeNext());
    _waiters.Answer(reply(1, wire::kOk), _none, _cache);
    _waiters.Answer(reply(2, wire::kOk), _none, _cache);
    EXPECT_FALSE(_waiters.WakeNext());
    _waiters.Remove(&first);
    _waiters.Remove(&second);

    Waiter third(3, nullptr, &a);
    _waiters.Add(&third);
    _waiters.FailAll();
    EXPECT_TRUE(third.done);
    EXPECT_FALSE(third.answered);
    EXPECT_FALSE(_waiters.WakeNext());
}

// After a loss the first attempt comes a quarter second later; each failed
// one doubles the pause up to four seconds; a loss or a success starts
// again from the first.
TEST(ReconnectPauseTest, DoublesUpToTheLastAndStartsAgain)
{
    ReconnectPause pause;
    std::vector<int> pauses;
    for (int i = 0; i < 6; ++i)
        pauses.push_back(pause.Failed());
    EXPECT_EQ(pauses, (std::vector<int>{500, 1000, 2000, 4000, 4000, 4000}));
    pause.Reset();
    EXPECT_EQ(pause.Failed(), 2 * ReconnectPause::kFirstMs);
    EXPECT_EQ(ReconnectPause::kFirstMs, 250);
}

// The deadlines of the guards living on a link: the earliest of them
// holds, whichever joined first and whichever left; equal deadlines are
// two guards; a guard that left once changes nothing when it leaves again.
TEST(LiveDeadlinesTest, TheEarliestLivingHolds)
{
    using Tick = paramlink::Clock::rep;
    const Tick none = LiveDeadlines::kNone;
    const struct {
        const char* name;
        std::vector<Tick> joined;
        // Indexes into joined, left in this order.
        std::vector<size_t> left;
        // Earliest after each leave.
        std::vector<Tick> earliest;
    } cases[] = {
        {"the later leaves first", {10, 20}, {1, 0}, {10, none}},
        {"the earlier leaves first", {10, 20}, {0, 1}, {20, none}},
        {"a later one joins after an earlier", {20, 10}, {0, 1}, {10, none}},
        {"the middle one of three leaves", {30, 10, 20}, {2, 1, 0}, {10, 30, none}},
        {"equal deadlines: one leaves, the other holds", {10, 10}, {0, 1}, {10, none}},
        {"a guard leaves twice", {10, 20}, {0, 0, 1}, {20, 20, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveDeadlines deadlines;
        EXPECT_EQ(deadlines.Earliest(), none);
        std::vector<std::uint64_t> guards;
        for (const auto deadline : c.joined) {
            guards.push_back(deadlines.Join(deadline));
            EXPECT_NE(guards.back(), 0u);
        }
        std::vector<Tick> earliest;
        for (const size_t i : c.left) {
            deadlines.Leave(guards[i]);
            earliest.push_back(deadlines.Earliest());
        }
        EXPECT_EQ(earliest, c.earliest);
    }
}

// Who reads the socket while no caller waits for a reply, step by step: a
// reader that finds the turn held asks the holder to read once more (the
// data that brought it may have come after the holder's last read, and
// the edge-triggered watch will not report it again), then leaves the
// reading to it (the event thread) or waits for the turn (a refresh); a
// pass that stops with data maybe left asks the watch again, whoever read.
TEST(ReadTurnTest, ReadersThatFindTheTurnHeldAndPassesThatEnd)
{
    using Reader = ReadTurn::Reader;
    using Arrival = ReadTurn::Arrival;
    using Received = ReadTurn::Received;
    const struct {
        const char* name;
        bool held;
        // Readers that come while it is held (or the one that takes it).
        std::vector<Reader> arrive;
        std::vector<Arrival> arrivals;
        // How the holder's passes end, and whether each is followed by
        // another.
        std::vector<Received> passes;
        std::vector<bool> again;
    } rows[] = {
        {"free: the event thread reads", false, {Reader::Watch}, {Arrival::Read}, {Received::Idle}, {false}},
        {"free: a refresh reads", false, {Reader::Refresh}, {Arrival::Read}, {Received::Idle}, {false}},
        {"held: the event thread leaves it to the holder, which reads once more",
         true,
         {Reader::Watch},
         {Arrival::Leave},
         {Received::Idle, Received::Idle},
         {true, false}},
        {"held: a refresh waits, and the holder reads once more",
         true,
         {Reader::Refresh},
         {Arrival::Wait},
         {Received::Idle, Received::Idle},
         {true, false}},
        {"held: two come during one pass, one more pass", true, {Reader::Watch, Reader::Watch},
         {Arrival::Leave, Arrival::Leave}, {Received::Idle, Received::Idle}, {true, false}},
        {"held: a pass that stops with data left is not repeated (the watch is asked)", true, {Reader::Watch},
         {Arrival::Leave}, {Received::Data}, {false}},
        {"held: a lost link is read no more", true, {Reader::Watch}, {Arrival::Leave}, {Received::Lost}, {false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReadTurn turn;
        if (row.held)
            turn.Take(1, 7);
        for (size_t i = 0; i < row.arrive.size(); ++i)
            EXPECT_EQ(turn.Arrive(row.arrive[i]), row.arrivals[i]) << i;
        for (size_t i = 0; i < row.passes.size(); ++i)
            EXPECT_EQ(turn.ReadAgain(row.passes[i]), row.again[i]) << "pass " << i;
    }
    // Taking the turn forgets an ask made for the one before.
    ReadTurn turn;
    turn.Take(1, 7);
    turn.Arrive(Reader::Watch);
    turn.Give();
    turn.Take(1, 7);
    EXPECT_FALSE(turn.ReadAgain(Received::Idle));

    const struct {
        Received last;
        bool askWatch;
    } ends[] = {{Received::Data, true}, {Received::Idle, false}, {Received::Lost, false}};
    for (const auto& end : ends)
        EXPECT_EQ(ReadTurn::AskWatch(end.last), end.askWatch) << int(end.last);
}

// A refresh waiting for the turn looks again as soon as the holder gives
// it back, not at its deadline (long after this test stops waiting).
TEST(ReadTurnTest, AReaderWaitingForTheTurnTakesItWhenItIsGivenBack)
{
    std::mutex mutex;
    ReadTurn turn;
    turn.Take(1, 7);
    std::atomic<bool> waiting{false};
    std::atomic<bool> done{false};
    bool free = false;
    std::thread refresh([&] {
        std::unique_lock<std::mutex> lock(mutex);
        waiting = true;
        free = turn.WaitFreeUntil(lock, std::chrono::steady_clock::now() + std::chrono::minutes(10));
        done = true;
    });
    EXPECT_TRUE(tovik::test::WaitUntil([&] { return waiting.load(); }, 30000));
    {
        // The refresh holds the mutex until it waits.
        std::lock_guard<std::mutex> lock(mutex);
        turn.Give();
    }
    EXPECT_TRUE(tovik::test::WaitUntil([&] { return done.load(); }, 30000)) << "still waiting for the turn";
    {
        // Lets it go should the turn's return not have.
        std::lock_guard<std::mutex> lock(mutex);
        turn.Wake();
    }
    refresh.join();
    EXPECT_TRUE(free);
}

// The caller taking the turn spins while replies usually come within the
// spin and sleeps at once while they come slower (with fewer than 4 cores
// it never spins); a reply given up for counts as 10 ms, so fast replies
// soon bring the spin back.
TEST(ReadTurnTest, TheCallerSpinsWhileRepliesUsuallyComeWithinTheSpin)
{
    const int spin = std::thread::hardware_concurrency() >= 4 ? int(ReadTurn::kSpinUs) : 0;
    const struct {
        const char* name;
        long long us;
        int replies;
        int spinUs;
    } rows[] = {
        {"no reply yet", 0, 0, spin},
        {"replies within the spin", 20, 50, spin},
        {"replies of 2 ms", 2000, 50, 0},
        {"fast replies again", 20, 50, spin},
        {"one reply 3 s on", 3000000, 1, 0},
        {"fast replies after it", 20, 50, spin},
    };
    ReadTurn turn;
    for (const auto& row : rows) {
        for (int i = 0; i < row.replies; ++i)
            turn.Replied(row.us);
        EXPECT_EQ(turn.SpinUs(), row.spinUs) << row.name;
    }
}

} // namespace
