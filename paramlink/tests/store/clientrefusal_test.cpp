// A config whose clients' sets the serving process refuses for a while:
// each is refused with the reason it gave, reads and the process's own
// sets go on, and no client's set is taken once the refusal stands. A
// config that holds its integers to its table refuses the values it does
// not hold.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "childprocess.h"
#include "eventrecorder.h"
#include "paramlink/configlink.h"
#include "serverfixture.h"

using namespace storetest;
using tovik::test::WaitUntil;

namespace {

const char kReason[] = "no converter in slot 5";

// Sets of the test table's integer (0 to 10) and choice (items 0 and 1),
// each with the refusal a config that holds its integers to the table
// gives it (empty: taken).
struct HeldSet {
    const char* name;
    eParam_t id;
    int value;
    std::string refusal;
};

std::vector<HeldSet> HeldSets(int configId)
{
    const std::string integer = "parameter eParamID_TestInteger of config " + std::to_string(configId);
    const std::string choice = "parameter eParamID_TestEnum of config " + std::to_string(configId);
    return {
        {"in the range", kIntId, 10, ""},
        {"past the range", kIntId, 11, "11 is not a value of " + integer + " (it holds 0 to 10)"},
        {"below the range", kIntId, -1, "-1 is not a value of " + integer + " (it holds 0 to 10)"},
        {"an item", kEnumId, 0, ""},
        {"no item", kEnumId, 2, "2 is not a value of " + choice + " (it holds 0, 1)"},
        {"no item, negative", kEnumId, -5, "-5 is not a value of " + choice + " (it holds 0, 1)"},
    };
}

class ClientRefusalTest : public ServerFixture {
protected:
    void TearDown() override
    {
        // The store outlives the test.
        RefuseClientSets(_id, "");
        RefuseClientSetsOf(_id, {}, "");
        HoldIntegersToTable(_id, IntegerHold::None);
        ServerFixture::TearDown();
    }
};

TEST_F(ClientRefusalTest, RefusedClientSetsSayWhyAndChangeNothing)
{
    Config* serving = local();
    Config* watching = client();
    ASSERT_TRUE(serving && watching);
    EventRecorder& events = _recorders.New();
    ASSERT_TRUE(watching->AddEventListener(&events));
    for (bool caching : {true, false}) {
        SCOPED_TRACE(caching ? "caching" : "uncaching");
        Config* c = client(caching);
        ASSERT_NE(c, nullptr);
        const size_t heard = events.Events().size() + 2;
        ASSERT_TRUE(c->SetIntegerValue(kIntId, 3));
        ASSERT_TRUE(c->SetStringValue(kStringId, "before"));
        ASSERT_TRUE(events.WaitFor(heard));

        ASSERT_TRUE(RefuseClientSets(_id, kReason));
        const struct {
            const char* name;
            std::function<bool()> set;
        } sets[] = {
            {"integer", [c] { return c->SetIntegerValue(kIntId, 4); }},
            {"the value held", [c] { return c->SetIntegerValue(kIntId, 3); }},
            {"string", [c] { return c->SetStringValue(kStringId, "after"); }},
            {"data", [c] { return c->SetDataValue(kDataId, std::string("\0\1", 2)); }},
            {"too long", [c] { return c->SetStringValue(kStringId, std::string(8193, 's')); }},
        };
        for (const auto& s : sets) {
            SCOPED_TRACE(s.name);
            EXPECT_FALSE(s.set());
            EXPECT_EQ(LastWriteRefusal(c), kReason);
        }
        // Reads answer what the config holds.
        EXPECT_EQ(c->GetIntegerValue(kIntId), 3);
        std::string text;
        EXPECT_TRUE(c->GetStringValue(kStringId, text));
        EXPECT_EQ(text, "before");

        // The serving process's own sets are taken, plain and conditional,
        // and clients hear them.
        ASSERT_TRUE(serving->SetIntegerValue(kIntId, 5));
        EXPECT_EQ(SetValueUnlessChangedSince(serving, kStringId, ValueKind::String, 0, "own", EventOrigin()),
                  ConditionalSet::Written);
        ASSERT_TRUE(events.WaitFor(heard + 2));
        const std::vector<RecordedEvent> got = events.Events();
        ASSERT_EQ(got.size(), heard + 2) << "a refused set made an event";
        EXPECT_EQ(got[heard].intValue, 5);
        EXPECT_EQ(got[heard + 1].bytes, "own");
        // A caching client has it once its own event came.
        EXPECT_TRUE(WaitUntil([c] { return c->GetIntegerValue(kIntId) == 5; }, 10000));

        // Taken again.
        ASSERT_TRUE(RefuseClientSets(_id, ""));
        EXPECT_TRUE(c->SetIntegerValue(kIntId, 6));
        EXPECT_EQ(LastWriteRefusal(c), "");
        EXPECT_EQ(serving->GetIntegerValue(kIntId), 6);
        ASSERT_TRUE(events.WaitFor(heard + 3));
        release(c);
    }
    EXPECT_FALSE(RefuseClientSets(-1, kReason));
    EXPECT_FALSE(RefuseClientSets(1000, kReason));
}

// Refused for some parameters only: a client's set of one of them is
// refused with the reason, the others' are taken, and so are the serving
// process's own; a refusal of every set says its own reason meanwhile.
TEST_F(ClientRefusalTest, RefusedForSomeParametersOnly)
{
    const char kKeep[] = "cannot be kept now";
    Config* serving = local();
    Config* c = client();
    ASSERT_TRUE(serving && c);
    ASSERT_TRUE(RefuseClientSetsOf(_id, {kStringId, kDataId}, kKeep));
    EXPECT_FALSE(c->SetStringValue(kStringId, "refused"));
    EXPECT_EQ(LastWriteRefusal(c), kKeep);
    EXPECT_FALSE(c->SetDataValue(kDataId, "refused"));
    EXPECT_EQ(LastWriteRefusal(c), kKeep);
    EXPECT_TRUE(c->SetIntegerValue(kIntId, 7));
    EXPECT_EQ(serving->GetIntegerValue(kIntId), 7);
    ASSERT_TRUE(serving->SetStringValue(kStringId, "own"));
    std::string text;
    EXPECT_TRUE(WaitUntil([&] { return c->GetStringValue(kStringId, text) && text == "own"; }, 10000));

    ASSERT_TRUE(RefuseClientSets(_id, kReason));
    EXPECT_FALSE(c->SetStringValue(kStringId, "refused"));
    EXPECT_EQ(LastWriteRefusal(c), kReason);
    EXPECT_FALSE(c->SetIntegerValue(kIntId, 8));
    ASSERT_TRUE(RefuseClientSets(_id, ""));
    EXPECT_FALSE(c->SetStringValue(kStringId, "refused"));
    EXPECT_EQ(LastWriteRefusal(c), kKeep);

    // Other ids in their place, then none.
    ASSERT_TRUE(RefuseClientSetsOf(_id, {kIntId}, kKeep));
    EXPECT_TRUE(c->SetStringValue(kStringId, "taken"));
    EXPECT_FALSE(c->SetIntegerValue(kIntId, 9));
    ASSERT_TRUE(RefuseClientSetsOf(_id, {kIntId}, ""));
    EXPECT_TRUE(c->SetIntegerValue(kIntId, 9));
    EXPECT_EQ(serving->GetIntegerValue(kIntId), 9);
    std::string held;
    EXPECT_TRUE(serving->GetStringValue(kStringId, held));
    EXPECT_EQ(held, "taken");
    EXPECT_FALSE(RefuseClientSetsOf(-1, {kIntId}, kKeep));
}

// A config that holds its integers to its table: a set of a value its
// descriptor does not hold is refused with what the parameter holds, by
// a client and by the serving process alike, and changes nothing; off
// again, any integer is taken.
TEST_F(ClientRefusalTest, IntegersTheTableDoesNotHoldAreRefusedWhileItHoldsThem)
{
    Config* serving = local();
    Config* c = client();
    ASSERT_TRUE(serving && c);
    EventRecorder& events = _recorders.New();
    ASSERT_TRUE(c->AddEventListener(&events));
    ASSERT_TRUE(HoldIntegersToTable(_id, IntegerHold::EverySet));
    size_t taken = 0;
    for (Config* writer : {c, serving}) {
        SCOPED_TRACE(writer == c ? "client" : "serving process");
        for (const HeldSet& s : HeldSets(_id)) {
            SCOPED_TRACE(s.name);
            const int before = serving->GetIntegerValue(s.id);
            EXPECT_EQ(writer->SetIntegerValue(s.id, s.value), s.refusal.empty());
            EXPECT_EQ(LastWriteRefusal(writer), s.refusal);
            EXPECT_EQ(serving->GetIntegerValue(s.id), s.refusal.empty() ? s.value : before);
            // Set again by the other writer in turn; put back so it changes.
            if (s.refusal.empty()) {
                ASSERT_TRUE(serving->SetIntegerValue(s.id, s.id == kIntId ? kIntDefault : int(kEnumDefault)));
                taken += 2;
            }
        }
    }
    ASSERT_TRUE(events.WaitFor(taken));
    EXPECT_EQ(events.Events().size(), taken) << "a refused set made an event";

    ASSERT_TRUE(HoldIntegersToTable(_id, IntegerHold::None));
    EXPECT_TRUE(c->SetIntegerValue(kIntId, 11));
    EXPECT_TRUE(serving->SetIntegerValue(kEnumId, 2));
    EXPECT_EQ(serving->GetIntegerValue(kIntId), 11);
    EXPECT_FALSE(HoldIntegersToTable(-1, IntegerHold::EverySet));
}

// A client sets a counter as fast as it is answered while the refusal
// comes: the value the store holds once the refusal has returned is the
// last one the client saw taken, and nothing is taken after a refusal.
TEST_F(ClientRefusalTest, NoSetIsTakenOnceTheRefusalHasReturned)
{
    Config* serving = local();
    Config* c = client();
    ASSERT_TRUE(serving && c);
    std::atomic<int> taken{0};
    std::atomic<int> refused{0};
    std::atomic<bool> takenAfterRefusal{false};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int value = 1; !stop; ++value) {
            if (c->SetIntegerValue(kIntId, value)) {
                taken = value;
                if (refused > 0)
                    takenAfterRefusal = true;
            } else {
                ++refused;
            }
        }
    });
    EXPECT_TRUE(WaitUntil([&] { return taken >= 50; }, 30000));
    ASSERT_TRUE(RefuseClientSets(_id, kReason));
    const int held = serving->GetIntegerValue(kIntId);
    EXPECT_TRUE(WaitUntil([&] { return refused >= 20; }, 30000));
    stop = true;
    writer.join();
    EXPECT_EQ(taken, held);
    EXPECT_FALSE(takenAfterRefusal);
    EXPECT_EQ(serving->GetIntegerValue(kIntId), held);
}

// Held for clients only: a client's value the table does not hold is
// refused with the same reason, the serving process's own (what a device
// reports) is taken as it comes and clients hear it.
TEST_F(ClientRefusalTest, ClientIntegersHeldToTheTableWhileTheProcessKeepsItsOwn)
{
    Config* serving = local();
    Config* c = client();
    ASSERT_TRUE(serving && c);
    ASSERT_TRUE(HoldIntegersToTable(_id, IntegerHold::ClientSets));
    for (const HeldSet& s : HeldSets(_id)) {
        SCOPED_TRACE(s.name);
        const int before = serving->GetIntegerValue(s.id);
        EXPECT_EQ(c->SetIntegerValue(s.id, s.value), s.refusal.empty());
        EXPECT_EQ(LastWriteRefusal(c), s.refusal);
        EXPECT_EQ(serving->GetIntegerValue(s.id), s.refusal.empty() ? s.value : before);
        EXPECT_TRUE(serving->SetIntegerValue(s.id, s.value)) << "the process's own set";
        EXPECT_EQ(LastWriteRefusal(serving), "");
        EXPECT_TRUE(WaitUntil([&] { return c->GetIntegerValue(s.id) == s.value; }, 10000));
    }
    ASSERT_TRUE(HoldIntegersToTable(_id, IntegerHold::None));
    EXPECT_TRUE(c->SetIntegerValue(kIntId, 12));
    EXPECT_FALSE(HoldIntegersToTable(-1, IntegerHold::ClientSets));
}

} // namespace
