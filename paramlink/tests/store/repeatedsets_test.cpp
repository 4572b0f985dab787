// A client's set of the value a config already holds, on a config whose
// serving process hears them (HearRepeatedClientSets): its own configs'
// listeners hear it in the store's order, marked as a repeat, and a
// conditional set gives way to it until they have; the server's clients
// hear nothing of it, nor does anybody while the process does not ask, nor
// of a set of the held value by the process itself.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "childprocess.h"
#include "paramlink/configlink.h"
#include "serverfixture.h"

using namespace storetest;
using tovik::test::WaitUntil;

namespace {

// Every event of the config with its writer and whether it repeats the
// value held, in the order heard.
class SetLog : public ConfigEventListener {
public:
    struct Heard {
        eParam_t id;
        std::string value;
        std::uint64_t writer;
        bool repeats;
    };
    int IntegerChanged(eParam_t id, int value, timeval) override { return note(id, std::to_string(value)); }
    int StringChanged(eParam_t id, std::string& value, timeval) override { return note(id, value); }
    int DataChanged(eParam_t id, std::string& bytes, timeval) override { return note(id, "data:" + bytes); }

    std::vector<Heard> All()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _heard;
    }
    size_t Count() { return All().size(); }
    EventOrigin LastOrigin()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lastOrigin;
    }

private:
    int note(eParam_t id, std::string value)
    {
        EventOrigin origin;
        CurrentEventOrigin(origin);
        std::lock_guard<std::mutex> lock(_mutex);
        _heard.push_back({id, std::move(value), origin.writer, CurrentEventRepeats()});
        _lastOrigin = origin;
        return 0;
    }

    std::mutex _mutex;
    std::vector<Heard> _heard;
    EventOrigin _lastOrigin;
};

// Who sets.
enum class Writer { Client, Process };

struct ClientOrProcessSet {
    Writer by;
    eParam_t id;
    std::string value;
};

struct RepeatCase {
    const char* name;
    bool hear;
    std::vector<ClientOrProcessSet> sets;
    // What the process's listener hears, "value" or "value (again)" for a
    // repeat; what a second client of the server hears.
    std::vector<std::string> heard;
    std::vector<std::string> clientHears;
};

const std::string kData("\0\1", 2);

const RepeatCase kRepeatCases[] = {
    {"a client sets the value held again",
     true,
     {{Writer::Client, kIntId, "3"}, {Writer::Client, kIntId, "3"}},
     {"3", "3 (again)"},
     {"3"}},
    {"a client sets the factory default, the value held",
     true,
     {{Writer::Client, kIntId, std::to_string(kIntDefault)}},
     {std::to_string(kIntDefault) + " (again)"},
     {}},
    {"repeats in their place among the changes",
     true,
     {{Writer::Client, kIntId, "4"},
      {Writer::Client, kStringId, "a"},
      {Writer::Client, kIntId, "4"},
      {Writer::Client, kIntId, "5"},
      {Writer::Client, kStringId, "a"}},
     {"4", "a", "4 (again)", "5", "a (again)"},
     {"4", "a", "5"}},
    {"a text and data set again",
     true,
     {{Writer::Client, kStringId, "t"}, {Writer::Client, kStringId, "t"}, {Writer::Client, kDataId, kData},
      {Writer::Client, kDataId, kData}},
     {"t", "t (again)", "data:" + kData, "data:" + kData + " (again)"},
     {"t", "data:" + kData}},
    {"the process sets the value held again",
     true,
     {{Writer::Process, kIntId, "6"}, {Writer::Process, kIntId, "6"}, {Writer::Client, kIntId, "6"}},
     {"6", "6 (again)"},
     {"6"}},
    {"not heard unless asked",
     false,
     {{Writer::Client, kIntId, "4"}, {Writer::Client, kIntId, "4"}, {Writer::Client, kIntId, "8"}},
     {"4", "8"},
     {"4", "8"}},
};

class RepeatedSetsTest : public ServerFixture {
protected:
    void TearDown() override
    {
        // The store outlives the test.
        HearRepeatedClientSets(_id, false);
        ServerFixture::TearDown();
    }
    bool set(Config* c, const ClientOrProcessSet& s)
    {
        if (s.id == kIntId)
            return c->SetIntegerValue(s.id, std::stoi(s.value));
        if (s.id == kDataId)
            return c->SetDataValue(s.id, s.value);
        return c->SetStringValue(s.id, s.value);
    }
    std::vector<std::string> texts(const std::vector<SetLog::Heard>& heard)
    {
        std::vector<std::string> out;
        for (const auto& h : heard)
            out.push_back(h.value + (h.repeats ? " (again)" : ""));
        return out;
    }
    // Outlive the configs, which TearDown releases.
    std::deque<SetLog> _logs;
};

TEST_F(RepeatedSetsTest, HeardByTheServingProcessOnlyAndOnlyWhereAsked)
{
    for (const RepeatCase& c : kRepeatCases) {
        SCOPED_TRACE(c.name);
        ResetTestConfig(_id);
        ASSERT_TRUE(HearRepeatedClientSets(_id, c.hear));
        Config* serving = local();
        Config* writer = client();
        Config* other = client();
        ASSERT_TRUE(serving && writer && other);
        _logs.emplace_back();
        SetLog& process = _logs.back();
        _logs.emplace_back();
        SetLog& watcher = _logs.back();
        ASSERT_TRUE(serving->AddEventListener(&process));
        ASSERT_TRUE(other->AddEventListener(&watcher));
        // The watcher's link stands before the first set: a read went
        // through it.
        other->GetIntegerValue(kIntId);
        for (const ClientOrProcessSet& s : c.sets)
            ASSERT_TRUE(set(s.by == Writer::Client ? writer : serving, s));
        // A last change that both hear closes each list.
        ASSERT_TRUE(serving->SetStringValue(kStringId, "end"));
        ASSERT_TRUE(WaitUntil([&] { return process.Count() == c.heard.size() + 1; }, 5000))
            << ::testing::PrintToString(texts(process.All()));
        ASSERT_TRUE(WaitUntil([&] { return watcher.Count() == c.clientHears.size() + 1; }, 5000))
            << ::testing::PrintToString(texts(watcher.All()));

        std::vector<SetLog::Heard> heard = process.All();
        heard.pop_back();
        EXPECT_EQ(texts(heard), c.heard);
        // A repeat names the client that set it.
        for (size_t i = 0; i < heard.size(); ++i) {
            if (heard[i].repeats)
                EXPECT_EQ(heard[i].writer, ConfigWriterID(writer)) << i;
        }
        std::vector<SetLog::Heard> seen = watcher.All();
        seen.pop_back();
        EXPECT_EQ(texts(seen), c.clientHears);

        serving->RemoveEventListener(&process);
        other->RemoveEventListener(&watcher);
        release(other);
        release(writer);
        release(serving);
    }
    EXPECT_FALSE(HearRepeatedClientSets(-1, true));
}

// The process publishes what a device reports with a conditional set: it
// gives way to a client's repeat it has not heard yet, as to a change, and
// writes once it has heard it.
TEST_F(RepeatedSetsTest, AConditionalSetGivesWayToARepeatNotHeardYet)
{
    ASSERT_TRUE(HearRepeatedClientSets(_id, true));
    Config* serving = local();
    Config* writer = client();
    ASSERT_TRUE(serving && writer);
    _logs.emplace_back();
    SetLog& process = _logs.back();
    ASSERT_TRUE(serving->AddEventListener(&process));
    ASSERT_TRUE(writer->SetIntegerValue(kIntId, 2));
    ASSERT_TRUE(WaitUntil([&] { return process.Count() == 1; }, 5000));
    const EventOrigin heardChange = process.LastOrigin();

    ASSERT_TRUE(writer->SetIntegerValue(kIntId, 2));
    EXPECT_EQ(SetValueUnlessChangedSince(serving, kIntId, ValueKind::Integer, 9, std::string(), heardChange),
              ConditionalSet::GaveWay);
    EXPECT_EQ(serving->GetIntegerValue(kIntId), 2);
    ASSERT_TRUE(WaitUntil([&] { return process.Count() == 2; }, 5000));
    EXPECT_EQ(SetValueUnlessChangedSince(serving, kIntId, ValueKind::Integer, 9, std::string(), process.LastOrigin()),
              ConditionalSet::Written);
    EXPECT_EQ(serving->GetIntegerValue(kIntId), 9);
    serving->RemoveEventListener(&process);
}

} // namespace
