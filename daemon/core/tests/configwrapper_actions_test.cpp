// Another client's writes of an acting id while the main thread is busy:
// each reaches the listeners, in the store's order among the settings, the
// daemon's published values give way to them while they wait, and those
// beyond the bound are dropped with a line that counts them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "configwrapper.h"
#include "childprocess.h"
#include "messagelog.h"
#include "qtwait.h"
#include "support/rawclient.h"
#include "testtables.h"

using namespace testparams;

namespace {

const int kConfigId = 4;
// The acting id; the text and the bytes are settings.
const quint32 kAction = kUnsigned;

// Counts the store's reports as the store's thread hands them in, while
// the main thread takes none until it spins.
class CountingWrapper : public ConfigWrapper {
public:
    explicit CountingWrapper(int configId) : ConfigWrapper(configId) {}
    int Reported() const { return _reported.load(); }

    int IntegerChanged(eParam_t id, int value, timeval when) override
    {
        return Count(ConfigWrapper::IntegerChanged(id, value, when));
    }
    int StringChanged(eParam_t id, std::string& value, timeval when) override
    {
        return Count(ConfigWrapper::StringChanged(id, value, when));
    }
    int DataChanged(eParam_t id, std::string& bytes, timeval when) override
    {
        return Count(ConfigWrapper::DataChanged(id, bytes, when));
    }

private:
    int Count(int result)
    {
        ++_reported;
        return result;
    }
    std::atomic<int> _reported{0};
};

typedef std::pair<quint32, QVariant> Change;

class ConfigWrapperActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lumo::registerTimeStampMetaType();
        Fill(kConfigId);
        // The store outlives a case: each starts from the same values,
        // written before the wrapper listens.
        ASSERT_TRUE(_raw->SetIntegerValue(eParam_t(kAction), 0));
        ASSERT_TRUE(Text(""));
        ASSERT_TRUE(_raw->SetDataValue(eParam_t(kBytes), ""));
        _wrapper.SetActingIds({kAction});
        QObject::connect(&_wrapper, &ConfigWrapper::ParamValueChanged, &_wrapper,
                         [this](quint32 id, const QVariant& value, const LumoTimeStamp&) {
                             _heard.push_back({id, value});
                         });
        ASSERT_TRUE(_wrapper.Connect());
    }

    // Waits, without handing anything to the listeners, until the store
    // has reported this many changes.
    void Reported(int changes)
    {
        ASSERT_TRUE(tovik::test::WaitUntil([&] { return _wrapper.Reported() == changes; }, 10000))
            << _wrapper.Reported() << " of " << changes;
    }
    // Lets the main thread hand on what waits, until this many were heard.
    void HeardAtLeast(size_t count)
    {
        ASSERT_TRUE(WaitFor([&] { return _heard.size() >= count; }, 10000)) << _heard.size() << " of " << count;
        Spin(50);
    }

    bool Act(int value) { return _raw->SetIntegerValue(eParam_t(kAction), value); }
    bool Text(const char* value) { return _raw->SetStringValue(eParam_t(kText), value); }

    RawClient _raw{kConfigId};
    CountingWrapper _wrapper{kConfigId};
    std::vector<Change> _heard;
};

// A control panel's button (the action, then its reset) among a burst of
// settings: the action and its reset both arrive, each where the store
// took it; the settings fold only between them.
TEST_F(ConfigWrapperActionsTest, ActionsArriveEachInTheStoresOrderAmongFoldedSettings)
{
    ASSERT_TRUE(Text("a"));
    ASSERT_TRUE(Text("b"));
    ASSERT_TRUE(Act(2));
    ASSERT_TRUE(Text("c"));
    ASSERT_TRUE(Act(0));
    ASSERT_TRUE(Text("d"));
    ASSERT_TRUE(Text("e"));
    ASSERT_TRUE(_raw->SetDataValue(eParam_t(kBytes), "x"));
    ASSERT_TRUE(Act(2));
    Reported(9);
    HeardAtLeast(7);
    const std::vector<Change> expected = {
        {kText, QString("b")}, {kAction, uint(2)}, {kText, QString("c")},       {kAction, uint(0)},
        {kText, QString("e")}, {kBytes, QByteArray("x")},                      {kAction, uint(2)},
    };
    EXPECT_EQ(_heard, expected);
}

// The daemon's published value of the acting id gives way while another
// client's write of it waits, also one of two; heard, the daemon's reset
// is written, and the next write of the same action counts again.
TEST_F(ConfigWrapperActionsTest, APublishedValueGivesWayToAWaitingAction)
{
    ConfigDeviceState_t state;
    state.insert(kAction, QVariant(uint(0)));
    ASSERT_TRUE(Act(2));
    ASSERT_TRUE(Act(3));
    Reported(2);
    _wrapper.SetConfigState(state);
    EXPECT_EQ(_raw.Integer(kAction), 3) << "the client's action stays";

    HeardAtLeast(2);
    EXPECT_EQ(_heard, (std::vector<Change>{{kAction, uint(2)}, {kAction, uint(3)}}));
    _wrapper.SetConfigState(state);
    EXPECT_EQ(_raw.Integer(kAction), 0) << "done: the daemon's reset is written";

    ASSERT_TRUE(Act(3));
    HeardAtLeast(3);
    EXPECT_EQ(_heard.back(), Change(kAction, uint(3)));
}

// More actions than the bound wait while the main thread is busy: the
// newest kMaxActions arrive in order, the oldest are dropped, and one line
// says how many.
TEST_F(ConfigWrapperActionsTest, ActionsBeyondTheBoundAreDroppedWithALineThatCountsThem)
{
    tovik::test::MessageLog log;
    const int kOver = 3;
    const int count = EventBacklog::kMaxActions + kOver;
    for (int i = 1; i <= count; ++i)
        ASSERT_TRUE(Act(i));
    Reported(count);
    HeardAtLeast(size_t(EventBacklog::kMaxActions));
    ASSERT_EQ(_heard.size(), size_t(EventBacklog::kMaxActions));
    for (int i = 0; i < EventBacklog::kMaxActions; ++i)
        EXPECT_EQ(_heard[size_t(i)], Change(kAction, uint(kOver + 1 + i))) << i;
    const QString line = QString("\"Config %1: %2 waiting actions dropped, oldest first (at most %3 wait)\"")
                             .arg(kConfigId)
                             .arg(kOver)
                             .arg(EventBacklog::kMaxActions);
    EXPECT_TRUE(log.Contains(QtWarningMsg, line)) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.Count("waiting actions dropped"), 1);

    // Nothing of the id waits any more: the daemon's value is written.
    ConfigDeviceState_t state;
    state.insert(kAction, QVariant(uint(0)));
    _wrapper.SetConfigState(state);
    EXPECT_EQ(_raw.Integer(kAction), 0);
}

} // namespace
