// Values set together (SetValuesTogether): a socket config sends them in
// one write or none, and says whether the store took them all, refused one,
// never got them or did not answer; a config of this process sets them in
// turn. The numbers given back are the ones the values' events carry.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "childprocess.h"
#include "eventrecorder.h"
#include "paramlink/configlink.h"
#include "paramlink/replydeadline.h"
#include "paramlink/settogether.h"
#include "scriptedstore.h"
#include "serverfixture.h"

using namespace storetest;
using tovik::test::WaitUntil;

namespace {

// Leaves kind at ValueToSet's default and sets only intValue, unlike Text, which names
// ValueKind::String and fills bytes.
ValueToSet Integer(eParam_t id, int value)
{
    ValueToSet v;
    v.id = id;
    v.intValue = value;
    return v;
}

ValueToSet Text(eParam_t id, const std::string& text)
{
    ValueToSet v;
    v.id = id;
    v.kind = ValueKind::String;
    v.bytes = text;
    return v;
}

// Each test here may switch the store to hold integers to its table, so TearDown turns that off
// for config _id after the base fixture's own teardown.
class SetTogetherTest : public ServerFixture {
protected:
    void TearDown() override
    {
        ServerFixture::TearDown();
        // This also runs when an ASSERT leaves a test while IntegerHold::EverySet is in force, so
        // the next test does not find its integers refused.
        HoldIntegersToTable(_id, IntegerHold::None);
    }
};

TEST_F(SetTogetherTest, TheOutcomeSaysWhatTheStoreHolds)
{
    // One byte past kDataMaxLength, so the data value at the end is refused by this process's
    // table before anything is sent.
    const std::string tooLong(kDataMaxLength + 1, 'x');
    const struct {
        const char* name;
        std::function<Config*()> config;
        // The integer set with the string; the store refuses 70 (outside
        // the table's 0 to 10) only while it holds integers to its table.
        int integer;
        bool holdIntegers;
        // A value of 0 means no ReplyDeadline is made for the call. -1 gives a deadline already
        // past, which the "none sent" case relies on. 100 gives the silent store 100 ms to answer.
        int withinMs;
        Together outcome;
        // What the store then holds: the string and the integer.
        std::string text;
        // An expected integer of 0 stands for kIntDefault, meaning the integer was left as
        // ResetTestConfig put it. -1 skips reading the store back, since after NoAnswer its
        // content is not known.
        int held;
        std::string refusal;
    } cases[] = {
        {"taken", [this] { return client(); }, 4, false, 0, Together::Taken, "both", 4, ""},
        {"one refused by the store, the other taken", [this] { return client(); }, 70, true, 0,
         Together::Refused, "refused", 0, "70 is not a value of parameter eParamID_TestInteger"},
        {"past the deadline: none sent", [this] { return client(); }, 5, false, -1,
         Together::NotSent, "abc", 0, ""},
        {"no answer by the deadline", [this] { return clientOf(ScriptedStore::Behaviour::Silent); },
         6, false, 100, Together::NoAnswer, "", -1, kWriteOutcomeUnknown},
        {"local: taken in turn", [this] { return local(); }, 8, false, 0, Together::Taken, "local", 8,
         ""},
        {"local: one refused, the other taken", [this] { return local(); }, 70, true, 0,
         Together::Refused, "local refused", 0, "70 is not a value of parameter eParamID_TestInteger"},
    };
    // Keeps what the cases write to standard error out of the test output; the capture is dropped
    // unread after the loop.
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTestConfig(_id);
        ASSERT_TRUE(HoldIntegersToTable(_id, c.holdIntegers ? IntegerHold::EverySet : IntegerHold::None));
        Config* config = c.config();
        ASSERT_NE(config, nullptr);
        // The cases expecting "abc" or nothing send "unseen" instead. For the NotSent case, the
        // store must then still hold "abc", the string as left by ResetTestConfig, which proves
        // "unseen" never arrived.
        const std::string text = c.text.empty() || c.text == "abc" ? std::string("unseen") : c.text;
        Together outcome;
        {
            std::unique_ptr<ReplyDeadline> deadline;
            if (c.withinMs)
                deadline.reset(new ReplyDeadline(config, std::chrono::milliseconds(c.withinMs)));
            outcome = SetValuesTogether(config, {Text(kStringId, text), Integer(kIntId, c.integer)});
        }
        EXPECT_EQ(outcome, c.outcome);
        const std::string refusal = LastWriteRefusal(config);
        // The refusal is compared by its start, and its emptiness must agree with the expected
        // text, so an expected "" forbids any refusal at all.
        EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal);
        EXPECT_EQ(refusal.empty(), c.refusal.empty()) << refusal;
        if (c.held < 0)
            continue;
        // Reads back through a config of this process, so the check sees what the store holds
        // rather than the tested config's view.
        Config* store = local();
        std::string held;
        EXPECT_TRUE(store->GetStringValue(kStringId, held));
        EXPECT_EQ(held, c.text);
        EXPECT_EQ(store->GetIntegerValue(kIntId), c.held == 0 ? kIntDefault : c.held);
    }
    testing::internal::GetCapturedStderr();

    // Two values refused: the refusal told is the first one's.
    ASSERT_TRUE(HoldIntegersToTable(_id, IntegerHold::EverySet));
    for (bool socket : {true, false}) {
        SCOPED_TRACE(socket ? "socket" : "local");
        ResetTestConfig(_id);
        Config* config = socket ? client() : local();
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(SetValuesTogether(config, {Integer(kIntId, 70), Integer(kEnumId, 7)}), Together::Refused);
        const std::string first = "70 is not a value of parameter eParamID_TestInteger";
        EXPECT_EQ(LastWriteRefusal(config).substr(0, first.size()), first) << LastWriteRefusal(config);
    }
    ASSERT_TRUE(HoldIntegersToTable(_id, IntegerHold::None));

    // A value this process's table refuses sends none of them.
    Config* c = client();
    ASSERT_NE(c, nullptr);
    ValueToSet data;
    data.id = kDataId;
    data.kind = ValueKind::Data;
    data.bytes = tooLong;
    // The string comes first and is valid, yet it must not reach the store, because the over-long
    // data is refused before any write.
    EXPECT_EQ(SetValuesTogether(c, {Text(kStringId, "never"), data}), Together::NotSent);
    EXPECT_NE(LastWriteRefusal(c), "");
    std::string held;
    EXPECT_TRUE(local()->GetStringValue(kStringId, held));
    EXPECT_NE(held, "never");
    // An empty list counts as Taken, while a null config counts as NotSent.
    EXPECT_EQ(SetValuesTogether(c, {}), Together::Taken);
    EXPECT_EQ(SetValuesTogether(nullptr, {Text(kStringId, "x")}), Together::NotSent);
}

// The numbers given back are those the echoes of the values carry, in
// order, for socket and local configs alike.
TEST_F(SetTogetherTest, TheNumbersAreThoseOfTheEvents)
{
    for (bool socket : {true, false}) {
        SCOPED_TRACE(socket ? "socket" : "local");
        ResetTestConfig(_id);
        Config* config = socket ? client() : local();
        ASSERT_NE(config, nullptr);
        // The listener records the sequence numbers of events whose origin is marked own. Its
        // mutex is needed because the events arrive on other threads while the test thread reads
        // the vector.
        struct Origins : public ConfigEventListener {
            int IntegerChanged(eParam_t, int, timeval) override { return note(); }
            int StringChanged(eParam_t, std::string&, timeval) override { return note(); }
            int note()
            {
                EventOrigin origin;
                if (CurrentEventOrigin(origin) && origin.own) {
                    std::lock_guard<std::mutex> lock(mutex);
                    sequences.push_back(origin.sequence);
                }
                return 0;
            }
            std::mutex mutex;
            std::vector<std::uint32_t> sequences;
        } origins;
        ASSERT_TRUE(config->AddEventListener(&origins));
        std::vector<std::uint32_t> sequences;
        ASSERT_EQ(SetValuesTogether(config, {Text(kStringId, "one"), Integer(kIntId, 2), Integer(kEnumId, 0)},
                                    &sequences),
                  Together::Taken);
        ASSERT_EQ(sequences.size(), 3u);
        // Events come after SetValuesTogether returns, so the test waits up to 30000 ms for all
        // three.
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> lock(origins.mutex);
            return origins.sequences.size() >= 3;
        }, 30000));
        std::lock_guard<std::mutex> lock(origins.mutex);
        EXPECT_EQ(origins.sequences, sequences);
        std::uint32_t last = 0;
        EXPECT_TRUE(LastWriteSequence(config, last));
        EXPECT_EQ(last, sequences.back());
        // The listener is removed before origins is destroyed at the end of the iteration, because
        // the config was given its address.
        config->RemoveEventListener(&origins);
    }
}

} // namespace
