#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "childprocess.h"
#include "eventrecorder.h"
#include "paramlink/paramlink.h"
#include "store/configtestaccess.h"
#include "testtable.h"
#include "tovikconfig/paramdescriptor.h"

using namespace storetest;
using tovik::test::WaitUntil;

namespace {

// Reads the wall clock with gettimeofday, matching the timeval stamps that events carry.
timeval now()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return tv;
}

// True when a is at or before b: seconds decide first, microseconds only on a tie. For example,
// {5, 900} against {6, 0} gives true through the seconds comparison alone.
bool notAfter(const timeval& a, const timeval& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_usec <= b.tv_usec);
}

class LocalConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTestConfig(_id);
        _config = open();
        ASSERT_NE(_config, nullptr);
    }
    void TearDown() override { ConfigFactoryImpl::GetInstance()->ReleaseConfig(_config); }

    Config* open()
    {
        return ConfigFactoryImpl::GetInstance()->CreateConfig("local://configid=" + std::to_string(_id), "");
    }

    const int _id = kLocalTestConfig;
    Config* _config = nullptr;
    RecorderPool _recorders;
};

TEST_F(LocalConfigTest, NeverSetValuesReadAsFactoryDefaults)
{
    EXPECT_EQ(_config->GetIntegerValue(kIntId), kIntDefault);
    int enumValue = -1;
    EXPECT_TRUE(_config->GetIntegerValue(kEnumId, enumValue));
    EXPECT_EQ(enumValue, int(kEnumDefault));
    std::string text;
    EXPECT_TRUE(_config->GetStringValue(kStringId, text));
    EXPECT_EQ(text, kStringDefault);
    // Preset to "junk", so an empty result shows the read overwrote the output with the empty
    // default.
    std::string bytes = "junk";
    EXPECT_TRUE(_config->GetDataValue(kDataId, bytes));
    EXPECT_EQ(bytes, "");
}

TEST_F(LocalConfigTest, ValuesRoundTripByKind)
{
    // Five bytes including NULs and 0xff, built with an explicit length so none are lost.
    const std::string data("\0a\0\xff\0", 5);
    EXPECT_TRUE(_config->SetIntegerValue(kIntId, -123456));
    EXPECT_TRUE(_config->SetIntegerValue(kEnumId, 1000)) << "no range checks";
    EXPECT_TRUE(_config->SetStringValue(kStringId, std::string(300, 'q'))) << "within the length floor";
    EXPECT_TRUE(_config->SetDataValue(kDataId, data));

    // A second handle on the same id reads what the first wrote, so values live in the shared
    // store rather than in one Config object.
    Config* other = open();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetIntegerValue(kIntId), -123456);
    EXPECT_EQ(other->GetIntegerValue(kEnumId), 1000);
    std::string text, bytes;
    EXPECT_TRUE(other->GetStringValue(kStringId, text));
    EXPECT_EQ(text, std::string(300, 'q'));
    EXPECT_TRUE(other->GetDataValue(kDataId, bytes));
    EXPECT_EQ(bytes, data);
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(other);
}

TEST_F(LocalConfigTest, UnknownIdsAndWrongKindsAreRefused)
{
    EXPECT_FALSE(_config->SetIntegerValue(storetest::kUnknownId, 1));
    EXPECT_FALSE(_config->SetStringValue(storetest::kUnknownId, "x"));
    EXPECT_FALSE(_config->SetStringValue(kIntId, "1"));
    EXPECT_FALSE(_config->SetDataValue(kIntId, "1"));
    EXPECT_FALSE(_config->SetIntegerValue(kStringId, 1));
    EXPECT_FALSE(_config->SetDataValue(kStringId, "x"));
    EXPECT_FALSE(_config->SetStringValue(kDataId, "x"));
    // Preset to 99 to show that refused reads do not touch the output.
    int value = 99;
    EXPECT_FALSE(_config->GetIntegerValue(storetest::kUnknownId, value));
    EXPECT_FALSE(_config->GetIntegerValue(kStringId, value));
    EXPECT_EQ(value, 99) << "a refused read leaves the output alone";
    EXPECT_EQ(_config->GetIntegerValue(storetest::kUnknownId), 0);
    std::string text = "kept";
    EXPECT_FALSE(_config->GetStringValue(kIntId, text));
    EXPECT_EQ(text, "kept");
    // The refused sets changed nothing.
    EXPECT_EQ(_config->GetIntegerValue(kIntId), kIntDefault);
}

TEST_F(LocalConfigTest, DescriptorsAndIdListComeFromTheTable)
{
    ASSERT_NE(_config->GetParamDescriptor(kIntId), nullptr);
    EXPECT_EQ(_config->GetParamDescriptor(std::string("eParamID_TestData"))->GetParamID(), kDataId);
    EXPECT_EQ(_config->GetParamDescriptor(storetest::kUnknownId), nullptr);
    std::list<eParam_t> ids = _config->GetParamIDList();
    // The id list follows the table's insertion order.
    EXPECT_EQ(ids, (std::list<eParam_t>{kIntId, kStringId, kDataId, kEnumId}));
    DescriptorRegistry::GetDescriptorTable(_id)->clear();
    EXPECT_TRUE(_config->GetParamIDList().empty()) << "the list follows a refill";
}

TEST_F(LocalConfigTest, ChangesReachEveryListenerOnALibraryThreadInOrder)
{
    EventRecorder& mine = _recorders.New();
    EventRecorder& theirs = _recorders.New();
    Config* other = open();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(_config->AddEventListener(&mine));
    ASSERT_TRUE(other->AddEventListener(&theirs));

    // before and after bracket the timestamps of the 22 changes made in between.
    const timeval before = now();
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(other->SetIntegerValue(kIntId, i));
    // Repeats the value 20 that was just set. No event is expected, so the total is 20 integer
    // events plus string, data and enum, which makes 23.
    ASSERT_TRUE(_config->SetIntegerValue(kIntId, 20)) << "same value: no event";
    ASSERT_TRUE(_config->SetStringValue(kStringId, std::string("s\0t", 3)));
    ASSERT_TRUE(_config->SetDataValue(kDataId, std::string("\0\0", 2)));
    const timeval after = now();
    // A last change: once it is heard, nothing more came before it.
    ASSERT_TRUE(other->SetIntegerValue(kEnumId, int(kEnumDefault) + 1));

    for (EventRecorder* r : {&mine, &theirs}) {
        // Both listeners hear all 23 changes, including those written through their own handle
        // (_config's sets reach mine).
        ASSERT_TRUE(r->WaitFor(23));
        auto events = r->Events();
        ASSERT_EQ(events.size(), 23u);
        EXPECT_EQ(events[22].id, kEnumId);
        // The enum change was made after `after`, so it is dropped before the timestamp bracket is
        // checked.
        events.pop_back();
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(events[i].id, kIntId);
            EXPECT_EQ(events[i].intValue, i + 1);
        }
        EXPECT_EQ(events[20].kind, ValueKind::String);
        EXPECT_EQ(events[20].bytes, std::string("s\0t", 3));
        EXPECT_EQ(events[21].kind, ValueKind::Data);
        EXPECT_EQ(events[21].bytes, std::string("\0\0", 2));
        for (const auto& e : events) {
            // Callbacks run on a library thread, never on the thread that made the set.
            EXPECT_NE(e.thread, std::this_thread::get_id());
            EXPECT_TRUE(notAfter(before, e.when) && notAfter(e.when, after));
        }
        for (size_t i = 1; i < events.size(); ++i)
            EXPECT_TRUE(notAfter(events[i - 1].when, events[i].when));
    }
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(other);
}

// A listener that stays in its first callback until told to leave, and
// counts its calls.
class SlowListener : public ConfigEventListener {
public:
    // Counts the call, marks entered and blocks until Leave() sets _leave. Once Leave() has been
    // called, any later call returns at once.
    int IntegerChanged(eParam_t, int, timeval) override
    {
        std::unique_lock<std::mutex> lock(_mutex);
        ++calls;
        entered = true;
        _cv.wait(lock, [this] { return _leave; });
        left = true;
        return 0;
    }
    void Leave()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _leave = true;
        }
        _cv.notify_all();
    }
    std::atomic<int> calls{0};
    std::atomic<bool> entered{false}, left{false};

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _leave = false;
};

TEST_F(LocalConfigTest, ReleaseWaitsForACallbackInProgressAndStopsDelivery)
{
    // A handle separate from _config, so it can be released while _config keeps writing.
    Config* watched = open();
    // Freed only once the release is over: a failing test leaks it.
    auto* slow = new SlowListener;
    SlowListener& listener = *slow;
    ASSERT_TRUE(watched->AddEventListener(slow));
    // Hub and queue are fetched before the release on the other thread. The queue is still used
    // afterwards to wait for delivery.
    const auto hub = paramlink::ConfigTestAccess::Hub(watched);
    const auto queue = paramlink::ConfigTestAccess::Events(watched);
    ASSERT_TRUE(hub && queue);
    ASSERT_TRUE(_config->SetIntegerValue(kIntId, 1));
    ASSERT_TRUE(WaitUntil([&] { return listener.entered.load(); }, 30000));
    ASSERT_TRUE(_config->SetIntegerValue(kIntId, 2)) << "queued behind the callback";
    std::atomic<bool> released{false};
    bool leftFirst = false;
    std::thread releaser([&] {
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(watched);
        // Read after ReleaseConfig returns, so it is true only if the callback had already left.
        leftFirst = listener.left;
        released = true;
    });
    // The callback leaves once the release waits for it (or has returned
    // without waiting).
    EXPECT_TRUE(WaitUntil([&] { return hub->Awaited() || released; }, 30000));
    listener.Leave();
    releaser.join();
    EXPECT_TRUE(leftFirst) << "release returned while the callback ran";
    // A third set after the release. Once the queue reports delivery is done, calls must still be
    // 1.
    ASSERT_TRUE(_config->SetIntegerValue(kIntId, 3));
    EXPECT_TRUE(queue->WaitDelivered(30000));
    EXPECT_EQ(listener.calls, 1) << "nothing delivered once released";
    // Deleted only here, after the release, because the listener must outlive any callback into
    // it.
    delete slow;
}

// Unregistering and releasing from inside a callback must not deadlock,
// and nothing reaches the listener afterwards.
TEST_F(LocalConfigTest, ReleaseFromInsideACallback)
{
    Config* doomed = open();
    ASSERT_NE(doomed, nullptr);
    ReleasingListener listener(doomed, true);
    ASSERT_TRUE(doomed->AddEventListener(&listener));
    const auto queue = paramlink::ConfigTestAccess::Events(doomed);
    ASSERT_NE(queue, nullptr);
    // The witness on _config shows when sets 1, 2 and 3 have been delivered, so the doomed
    // listener's count can be checked after that.
    EventRecorder& witness = _recorders.New();
    ASSERT_TRUE(_config->AddEventListener(&witness));
    ASSERT_TRUE(_config->SetIntegerValue(kIntId, 1));
    ASSERT_TRUE(_config->SetIntegerValue(kIntId, 2));
    ASSERT_TRUE(witness.WaitFor(2));
    EXPECT_TRUE(WaitUntil([&] { return listener.Released(); }, 30000));
    ASSERT_TRUE(_config->SetIntegerValue(kIntId, 3));
    ASSERT_TRUE(witness.WaitFor(3));
    EXPECT_TRUE(queue->WaitDelivered(30000));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_TRUE(_config->RemoveEventListener(&witness));
    // A listener that was already removed is refused the second time.
    EXPECT_FALSE(_config->RemoveEventListener(&witness));
}

TEST_F(LocalConfigTest, HeldParamsAreTheTableWithItsValues)
{
    ASSERT_TRUE(_config->SetIntegerValue(kIntId, -9));
    ASSERT_TRUE(_config->SetDataValue(kDataId, std::string("\0z", 2)));
    std::vector<HeldParam> held;
    // Lists the table's parameters in table order with current values: the two that were set, the
    // string default and the enum default.
    ASSERT_TRUE(ListHeldParams(_config, held));
    ASSERT_EQ(held.size(), 4u);
    const struct {
        eParam_t id;
        const char* name;
        ValueKind kind;
        int intValue;
        std::string bytes;
    } expected[] = {
        {kIntId, "eParamID_TestInteger", ValueKind::Integer, -9, ""},
        {kStringId, "eParamID_TestString", ValueKind::String, 0, kStringDefault},
        {kDataId, "eParamID_TestData", ValueKind::Data, 0, std::string("\0z", 2)},
        {kEnumId, "eParamID_TestEnum", ValueKind::Integer, int(kEnumDefault), ""},
    };
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].id, expected[i].id) << i;
        EXPECT_EQ(held[i].idName, expected[i].name) << i;
        EXPECT_EQ(held[i].kind, expected[i].kind) << i;
        EXPECT_EQ(held[i].intValue, expected[i].intValue) << i;
        EXPECT_EQ(held[i].bytes, expected[i].bytes) << i;
    }
    // With the table cleared, the call still succeeds but lists nothing.
    DescriptorRegistry::GetDescriptorTable(_id)->clear();
    EXPECT_TRUE(ListHeldParams(_config, held));
    EXPECT_TRUE(held.empty());

    // A MappingConfig that did not come from this factory: ListHeldParams refuses it.
    class Foreign : public MappingConfig {
    public:
        ParamDescriptor* GetParamDescriptor(eParam_t) override { return nullptr; }
        ParamDescriptor* GetParamDescriptor(std::string) override { return nullptr; }
        std::list<eParam_t>& GetParamIDList() override { return ids; }
        bool SetIntegerValue(eParam_t, int) override { return false; }
        int GetIntegerValue(eParam_t) override { return 0; }
        bool GetIntegerValue(eParam_t, int&) override { return false; }
        bool SetStringValue(eParam_t, std::string) override { return false; }
        bool GetStringValue(eParam_t, std::string&) override { return false; }
        bool GetDataValue(eParam_t, std::string&) override { return false; }
        bool SetDataValue(eParam_t, std::string) override { return false; }
        bool AddEventListener(ConfigEventListener*) override { return false; }
        bool RemoveEventListener(ConfigEventListener*) override { return false; }
        eConfigID_t GetConfigID() const override { return 0; }
        std::list<eParam_t> ids;
    } foreign;
    // held is resized to 2 first, so the check below shows the refusal empties it.
    held.resize(2);
    EXPECT_FALSE(ListHeldParams(&foreign, held)) << "not a config of this library";
    EXPECT_TRUE(held.empty());
    EXPECT_FALSE(ListHeldParams(nullptr, held));
}

TEST(ListenerDefaultsTest, DefaultCallbacksReturnZero)
{
    ConfigEventListener plain;
    std::string s;
    EXPECT_EQ(plain.IntegerChanged(eParam_t(1), 1, timeval{0, 0}), 0);
    EXPECT_EQ(plain.StringChanged(eParam_t(1), s, timeval{0, 0}), 0);
    EXPECT_EQ(plain.DataChanged(eParam_t(1), s, timeval{0, 0}), 0);
    // The highest config id is checked to be 10.
    EXPECT_EQ(GetMaxConfigID(), 10);
}

// The timer's figure lies between the clock readings around it; the
// waits are for the clock to have moved, however long that takes.
TEST(CTimeValTest, MeasuresFromStartToStop)
{
    using std::chrono::steady_clock;
    // Waits until the steady clock has moved at least ms past since, giving up after 60000 ms.
    const auto movedBy = [](steady_clock::time_point since, int ms) {
        return WaitUntil([&] { return steady_clock::now() - since >= std::chrono::milliseconds(ms); }, 60000);
    };
    CTimeVal timer;
    const auto before = steady_clock::now();
    timer.start();
    const auto started = steady_clock::now();
    ASSERT_TRUE(movedBy(started, 30));
    const auto stopping = steady_clock::now();
    timer.stop();
    const auto after = steady_clock::now();
    const long elapsed = timer.get_elapsed_ms();
    // The elapsed time must be at least the stretch between the readings just inside start() and
    // stop(), and at most the stretch between the readings outside them. With 30 ms inside and 31
    // ms outside, for example, only 30 or 31 passes.
    EXPECT_GE(elapsed, std::chrono::duration_cast<std::chrono::milliseconds>(stopping - started).count());
    EXPECT_LE(elapsed, std::chrono::duration_cast<std::chrono::milliseconds>(after - before).count());
    // After 20 more milliseconds, a stopped timer must report the same figure.
    ASSERT_TRUE(movedBy(after, 20));
    EXPECT_EQ(timer.get_elapsed_ms(), elapsed) << "stopped timers do not move";
}

} // namespace
