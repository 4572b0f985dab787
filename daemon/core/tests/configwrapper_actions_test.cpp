// Another client's writes of an acting id while the main thread is busy:
// each reaches the listeners, in the store's order among the settings, the
// daemon's published values give way to them while they wait, and those
// beyond the bound are dropped with a line that counts them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "changedelivery.h"
#include "configwrapper.h"
#include "devicewrapper.h"
#include "lossline.h"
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

// Hands every change that waits over now, run by run, while the wrapper
// takes them; true when none is left waiting.
bool HandOverWaiting(ChangeDelivery* delivery)
{
    while (delivery->HandOverRun()) {
    }
    return delivery->Waiting() == 0;
}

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

// The device wrapper the changes are handed to: each run, then its changes
// one by one (the base's ApplyRun). Whether it takes changes is the test's
// to say.
class Taker : public DeviceWrapper {
public:
    Taker() : DeviceWrapper(nullptr, nullptr, nullptr) {}

    // Takes changes from now on or not, and says so.
    void SetTakes(bool takesNow)
    {
        takes = takesNow;
        emit TakesChangesChanged();
    }

    void ApplyRun(const ParamChanges& run) override
    {
        onRun();
        DeviceWrapper::ApplyRun(run);
    }
    void ApplyChange(const ParamChange& change) override { onChange(change.id, change.value); }
    bool TakesChanges() const override { return takes; }
    QHash<quint32, ChangeKind> ChangeKinds() const override { return {{kAction, ChangeKind::Acts}}; }
    void ChangesWait() override { ++waits; }
    void InitDeviceDescriptors(int) override {}
    void InitDevice() override {}
    void UpdateDevice() override {}
    void UpdateDeviceStatus() override {}
    void DisconnectDevice() override {}

    std::function<void()> onRun;
    std::function<void(quint32, const QVariant&)> onChange;
    bool takes = true;
    // How often it heard that changes wait.
    int waits = 0;
};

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
        _taker.onRun = [this] { _runs.push_back(0); };
        _taker.onChange = [this](quint32 id, const QVariant& value) {
            ++_runs.back();
            _heard.push_back({id, value});
            ++_heardCount;
        };
        _wrapper.Bind(&_taker);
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
    // Outlives the connection.
    Taker _taker;
    CountingWrapper _wrapper{kConfigId};
    std::vector<Change> _heard;
    std::atomic<int> _heardCount{0};
    // The length of each run heard.
    std::vector<int> _runs;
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

// While the wrapper takes no changes they wait, folded as ever, and the
// wrapper hears that they do: when the first comes, and again whenever it
// says it takes none while they wait. Once it takes them, they come run by
// run, an action on its own after the settings before it; or all at once
// when the connection is asked to hand them over.
TEST_F(ConfigWrapperActionsTest, ChangesWaitWhileTheWrapperTakesNone)
{
    const int& waiting = _taker.waits;
    _taker.SetTakes(false);
    EXPECT_EQ(waiting, 0) << "nothing waits";
    ASSERT_TRUE(Text("a"));
    ASSERT_TRUE(_raw->SetDataValue(eParam_t(kBytes), "x"));
    ASSERT_TRUE(Text("b"));
    ASSERT_TRUE(Act(2));
    ASSERT_TRUE(Text("c"));
    Reported(5);
    ASSERT_TRUE(WaitFor([&] { return waiting == 1; }));
    EXPECT_TRUE(_heard.empty());
    EXPECT_FALSE(HandOverWaiting(_wrapper.Delivery())) << "the wrapper takes none";
    EXPECT_TRUE(_heard.empty());
    _taker.SetTakes(false);
    EXPECT_EQ(waiting, 2);

    _taker.SetTakes(true);
    HeardAtLeast(4);
    EXPECT_EQ(_heard, (std::vector<Change>{
                          {kBytes, QByteArray("x")}, {kText, QString("b")}, {kAction, uint(2)}, {kText, QString("c")}}));
    EXPECT_EQ(_runs, (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(waiting, 2);

    // Handed over at once, without a turn of the event loop.
    _heard.clear();
    _taker.SetTakes(false);
    ASSERT_TRUE(Text("d"));
    ASSERT_TRUE(Act(3));
    ASSERT_TRUE(Text("e"));
    Reported(8);
    _taker.SetTakes(true);
    EXPECT_TRUE(HandOverWaiting(_wrapper.Delivery()));
    EXPECT_EQ(_heard, (std::vector<Change>{{kText, QString("d")}, {kAction, uint(3)}, {kText, QString("e")}}));
}

// The connection asks the wrapper before each run, and hands over none
// while it takes none: a wrapper that stops taking changes as it applies a
// run (its configuration read failed) gets no further run, said or not,
// and what is left waits for it, in order, until it takes them again.
TEST_F(ConfigWrapperActionsTest, AWrapperThatStopsTakingChangesInARunGetsNoMore)
{
    _taker.SetTakes(false);
    ASSERT_TRUE(Text("a"));
    ASSERT_TRUE(Act(2));
    ASSERT_TRUE(Text("b"));
    ASSERT_TRUE(Act(3));
    Reported(4);
    EXPECT_FALSE(HandOverWaiting(_wrapper.Delivery()));
    EXPECT_TRUE(_heard.empty());

    // Takes again, unsaid, and stops again in the run it is given.
    _taker.takes = true;
    _taker.onRun = [this] {
        _runs.push_back(0);
        _taker.takes = false;
    };
    EXPECT_FALSE(HandOverWaiting(_wrapper.Delivery()));
    EXPECT_EQ(_heard, (std::vector<Change>{{kText, QString("a")}}));
    EXPECT_EQ(_wrapper.Delivery()->Waiting(), 3);
    Spin(50);
    EXPECT_EQ(_heard.size(), 1u) << "nothing more on a later turn either";

    _taker.onRun = [this] { _runs.push_back(0); };
    _taker.SetTakes(true);
    HeardAtLeast(4);
    EXPECT_EQ(_heard, (std::vector<Change>{
                          {kText, QString("a")}, {kAction, uint(2)}, {kText, QString("b")}, {kAction, uint(3)}}));
    EXPECT_EQ(_runs, (std::vector<int>{1, 1, 1, 1}));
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
    const QString line = LossLineText(kConfigId, LossCause::ActionsOverBound, kOver, 0);
    // A line of the config said within the second before is held until it
    // is over.
    EXPECT_TRUE(WaitFor([&] { return log.Contains(QtWarningMsg, line); }, 30000))
        << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.Count("the oldest were dropped"), 1);

    // Nothing of the id waits any more: the daemon's value is written.
    ConfigDeviceState_t state;
    state.insert(kAction, QVariant(uint(0)));
    _wrapper.SetConfigState(state);
    EXPECT_EQ(_raw.Integer(kAction), 0);
}

// The actions dropped in a flood, by the line's own count.
int DroppedInLines(const tovik::test::MessageLog& log, int& lines, int& unsaid)
{
    const QRegularExpression form(
        "^\"Config \\d+: (\\d+) acknowledged changes given up: more than \\d+ actions waited, the oldest were "
        "dropped\"(?: \\((\\d+) more since the last line\\))?$");
    int dropped = 0;
    lines = 0;
    unsaid = 0;
    for (const QString& line : log.Lines(QtWarningMsg)) {
        const QRegularExpressionMatch match = form.match(line);
        if (!match.hasMatch())
            continue;
        ++lines;
        dropped += match.captured(1).toInt();
        unsaid += match.captured(2).toInt();
    }
    return dropped;
}

// A client writes actions in bursts a little over the bound, each once the
// main thread has handed on part of the one before: every action is heard
// or counted in a line, the lines come one a second at most, and the count
// of the last ones goes out although no more are dropped after them.
TEST_F(ConfigWrapperActionsTest, DroppedActionsAreCountedInOneLineASecond)
{
    tovik::test::MessageLog log;
    const int kBurst = EventBacklog::kMaxActions + 6;
    const int kBursts = 30;
    const int kWrites = kBurst * kBursts;
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        for (int burst = 0, i = 1; burst < kBursts; ++burst) {
            const int heard = _heardCount.load();
            for (int end = i + kBurst; i < end; ++i)
                Act(i);
            // Until the main thread took some of it: the next burst drops
            // again, as a client writing faster than the converter takes it.
            while (_heardCount.load() == heard)
                std::this_thread::yield();
        }
        written = true;
    });
    int lines = 0;
    int unsaid = 0;
    const bool counted = WaitFor(
        [&] { return written && int(_heard.size()) + DroppedInLines(log, lines, unsaid) == kWrites; }, 30000);
    writer.join();
    const qint64 elapsedMs = clock.elapsed();
    const int dropped = DroppedInLines(log, lines, unsaid);
    ASSERT_TRUE(counted) << _heard.size() << " heard, " << dropped << " counted in " << lines << " lines";
    EXPECT_GT(dropped, 0) << "the main thread took every action: nothing was tried";
    EXPECT_LE(lines, elapsedMs / 1000 + 1) << "in " << elapsedMs << " ms";
    for (int i = 1; i < int(_heard.size()); ++i)
        ASSERT_LT(_heard[size_t(i - 1)].second.toUInt(), _heard[size_t(i)].second.toUInt()) << "in order";
}

// Actions beyond the bound while the wrapper takes none (its configuration
// cannot be read): the lines count every one dropped as they are dropped,
// one a second, while nothing is handed over; what still waits is counted
// when the connection goes.
// A single one dropped, then many.
TEST_F(ConfigWrapperActionsTest, ActionsDroppedWhileTheWrapperTakesNoneAreSaidAsTheyAreDropped)
{
    for (int dropped : {1, 200 - EventBacklog::kMaxActions}) {
        SCOPED_TRACE(std::to_string(dropped) + " dropped");
        LossLine::SayAllHeld();
        tovik::test::MessageLog log;
        _taker.SetTakes(false);
        const int sets = EventBacklog::kMaxActions + dropped;
        const int reportedBefore = _wrapper.Reported();
        // The backlog is full of the row before's already.
        const int more = reportedBefore == 0 ? sets : dropped;
        for (int i = 1; i <= more; ++i)
            ASSERT_TRUE(Act(reportedBefore + i));
        Reported(reportedBefore + more);
        int lines = 0;
        int unsaid = 0;
        EXPECT_TRUE(WaitFor([&] { return DroppedInLines(log, lines, unsaid) == dropped; }, 30000))
            << DroppedInLines(log, lines, unsaid) << " counted";
        EXPECT_TRUE(_heard.empty());
        EXPECT_EQ(_wrapper.Delivery()->Waiting(), EventBacklog::kMaxActions);
    }
}

// A delivery that goes before its line of dropped actions was said (the
// main thread ran no event since) says them as it goes, with what waits.
TEST(ChangeDeliveryTest, ActionsDroppedAndNotYetSaidAreSaidAsTheDeliveryGoes)
{
    const int kConfig = 41;
    LossLine::SayAllHeld();
    tovik::test::MessageLog log;
    Taker taker;
    taker.takes = false;
    {
        ChangeDelivery delivery(kConfig, &taker);
        for (int i = 0; i <= EventBacklog::kMaxActions; ++i)
            delivery.Add(kAction, QVariant(uint(i)), LumoTimeStamp(), ChangeKind::Acts);
    }
    LossLine::SayAllHeld();
    EXPECT_TRUE(log.Contains(QtWarningMsg, LossLineText(kConfig, LossCause::ActionsOverBound, 1, 0)))
        << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(log.Contains(QtWarningMsg, LossLineText(kConfig, LossCause::Stopped, EventBacklog::kMaxActions, 0)))
        << log.Lines().join('\n').toStdString();
}

// A change handed in just before the converter ended (lost, or let go by
// the stop) waits for a turn of the event loop that comes after the end:
// it reaches no run, and the wrapper, taking changes or not, hears
// nothing of it, nor does the stop hand it over. It is given up with what
// waited when the delivery goes.
TEST(ChangeDeliveryTest, AConverterThatHasEndedHearsNothingMore)
{
    const int kConfig = 42;
    for (bool takes : {true, false}) {
        SCOPED_TRACE(takes ? "the wrapper takes changes" : "the wrapper takes none");
        LossLine::SayAllHeld();
        tovik::test::MessageLog log;
        Taker taker;
        taker.takes = takes;
        int runs = 0;
        taker.onRun = [&runs] { ++runs; };
        {
            ChangeDelivery delivery(kConfig, &taker);
            delivery.Add(kText, QVariant(QString("a")), LumoTimeStamp(), ChangeKind::Folds);
            delivery.Seal();
            delivery.Closing(LossCause::ConverterLost);
            // The turn that was asked for as the change came.
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(runs, 0);
            EXPECT_EQ(taker.waits, 0) << "not told that changes wait";
            // Nor does the stop hand it over.
            EXPECT_FALSE(delivery.HandOverRun());
            EXPECT_EQ(runs, 0);
            EXPECT_EQ(delivery.Waiting(), 1);
        }
        LossLine::SayAllHeld();
        EXPECT_EQ(log.Lines(QtWarningMsg), QStringList{LossLineText(kConfig, LossCause::ConverterLost, 1, 0)});
    }
}

} // namespace
