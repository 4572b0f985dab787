// Clients' changes taken while the converter's configuration cannot be
// read: the wrapper says it takes none, and they wait in the store
// connection's backlog (the newest value per parameter, the settings that
// never fold and the actions each in order); the reread that ends the wait
// is due 2000 ms after the first of them or the failure, whatever changes
// come meanwhile; what clients read keeps the values they set; and once a
// reread succeeds the changes reach the converter, run by run.
#include <gtest/gtest.h>

#include <QTimer>

#include <map>
#include <mutex>
#include <sstream>

#include "changedelivery.h"
#include "converterstop.h"
#include "base/daemonclock.h"
#include "wrapperrig.h"

using namespace roiscaler;

namespace {

const int kConfigId = 3;
const int kReadConfig = 0x8C;
const int kRequestData = 0x89;

// The converter refuses the next reads of its configuration.
void RefuseReads(WrapperRig& rig, int code, unsigned times)
{
    convsim::Fault refuse;
    refuse.kind = convsim::Fault::Kind::ErrorStatus;
    refuse.code = code;
    refuse.times = times;
    rig.Sim().AddFault(refuse);
}

// A deadline far beyond the timer's own period: a restarted timer shows
// that period again.
const int kFarMs = 10 * 60 * 1000;

// The wrapper bound to the store as the daemon binds it.
void Start(WrapperRig& rig)
{
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Bind(kConfigId));
}

// The wrapper's failed read, with no reread due.
void FailARead(WrapperRig& rig)
{
    RefuseReads(rig, kReadConfig, 1);
    rig.W().ReadDeviceConfig();
    ASSERT_FALSE(rig.W().TakesChanges());
    ASSERT_TRUE(rig.W().IsLinkUp());
    rig.W().ConfigTimer()->stop();
}

// A client's sets, each through the store; then until the delivery
// holds the changes that wait and the wrapper heard that they
// do: its reread is due.
void ClientSets(WrapperRig& rig, const std::vector<std::pair<quint32, QVariant>>& sets, int waiting)
{
    for (const auto& set : sets)
        ASSERT_TRUE(rig.ClientSet(set.first, set.second));
    ASSERT_TRUE(WaitFor([&] { return rig.Connection().Delivery()->Waiting() == waiting; }))
        << rig.Connection().Delivery()->Waiting() << " wait";
    ASSERT_TRUE(WaitFor([&] { return rig.W().ConfigTimer()->isActive(); }));
}

// The configuration timer's expiry.
void TimerExpires(WrapperRig& rig)
{
    rig.W().ConfigTimer()->stop();
    rig.W().UpdateConfig();
}

// Whether the wrapper applied what waited: its reread succeeded and no
// change waits.
bool Settled(WrapperRig& rig)
{
    return rig.W().TakesChanges() && rig.Connection().Delivery()->Waiting() == 0;
}

TEST(RoiWrapperWaiting, ChangesWaitUnpublishedAndReachTheConverterAfterTheReread)
{
    WrapperRig rig(kQuastel);
    ASSERT_NO_FATAL_FAILURE(Start(rig));
    const quint32 smpte = rig.Id(Param::InRgbRange);
    const quint32 hDelay = rig.Id(Param::GenHDelay);
    ASSERT_NE(rig.U(Param::GenHDelay), 300u);
    ASSERT_NO_FATAL_FAILURE(FailARead(rig));

    const uint64_t mark = rig.Mark();
    // The first change makes the reread due; later ones leave it.
    ASSERT_NO_FATAL_FAILURE(ClientSets(rig, {{smpte, 1u}}, 1));
    EXPECT_EQ(rig.W().ConfigTimer()->interval(), RoiScalerWrapper::kConfigTimerMs);
    rig.W().ConfigTimer()->start(kFarMs);
    ASSERT_NO_FATAL_FAILURE(ClientSets(rig, {{hDelay, 200u}, {hDelay, 300u}}, 2));
    Spin(50);
    EXPECT_TRUE(rig.Since(mark).empty()) << "nothing reaches the converter yet";
    EXPECT_EQ(rig.Field(RoiField::_isSmpte), 0);
    EXPECT_EQ(rig.Connection().Delivery()->Waiting(), 2) << "the newest value per parameter";
    EXPECT_GT(rig.W().ConfigTimer()->remainingTime(), RoiScalerWrapper::kConfigTimerMs)
        << "a change put the reread off";

    // The timer's reread fails again: the next one is due in the timer's
    // period.
    RefuseReads(rig, kReadConfig, 1);
    TimerExpires(rig);
    ASSERT_FALSE(rig.W().TakesChanges());
    ASSERT_TRUE(rig.W().ConfigTimer()->isActive());
    EXPECT_LE(rig.W().ConfigTimer()->remainingTime(), RoiScalerWrapper::kConfigTimerMs);
    EXPECT_EQ(rig.Connection().Delivery()->Waiting(), 2);

    // A status pass publishes what the wrapper holds, but a client reads
    // the newer values it set.
    std::vector<ConfigDeviceState_t> published;
    QObject::connect(&rig.W(), &DeviceWrapper::DeviceStateUpdated,
                     [&published](const ConfigDeviceState_t& state) { published.push_back(state); });
    rig.Poll();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(rig.ClientRead(smpte), 1);
    EXPECT_EQ(rig.ClientRead(hDelay), 300);

    // The timer's reread succeeds; the changes follow, newest values only.
    TimerExpires(rig);
    ASSERT_TRUE(WaitFor([&] { return Settled(rig) && rig.MemoryField(RoiField::_horizontalDelay) == 300; }));
    EXPECT_EQ(rig.Memory(23) & 0x40, 0x40);
    EXPECT_EQ(rig.U(Param::GenHDelay), 300u);
    EXPECT_EQ(rig.ClientRead(hDelay), 300);

    // Later changes go through at once again.
    ASSERT_TRUE(rig.ClientSet(hDelay, 400u));
    EXPECT_TRUE(WaitFor([&] { return rig.MemoryField(RoiField::_horizontalDelay) == 400; }));
}

// What waits through a failed read reaches the converter once a reread
// succeeds, ahead of what comes after, however many runs it makes: a
// single change (one left behind, the next change would jump ahead of it
// and the converter end with the older value), and runs split by actions.
TEST(RoiWrapperWaiting, WhatWaitedReachesTheConverterBeforeWhatComesAfter)
{
    WrapperRig rig(kMardex);
    ASSERT_NO_FATAL_FAILURE(Start(rig));
    const quint32 hDelay = rig.Id(Param::GenHDelay);
    const quint32 vDelay = rig.Id(Param::GenVDelay);
    const quint32 action = rig.Id(Param::RoiAction);
    const struct {
        const char* name;
        std::vector<std::pair<quint32, QVariant>> waiting;
        int runs;
    } cases[] = {
        {"one change", {{hDelay, 210u}}, 1},
        {"runs split by actions",
         {{vDelay, 11u}, {action, 3u}, {hDelay, 220u}, {action, 0u}, {vDelay, 12u}, {hDelay, 230u}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int runsBefore = rig.Connection().Delivery()->RunsHandedOver();
        ASSERT_NO_FATAL_FAILURE(FailARead(rig));
        ASSERT_NO_FATAL_FAILURE(ClientSets(rig, c.waiting, int(c.waiting.size())));
        // A reread that fails again makes the next one due while they wait.
        RefuseReads(rig, kReadConfig, 1);
        TimerExpires(rig);
        ASSERT_FALSE(rig.W().TakesChanges());
        EXPECT_TRUE(rig.W().ConfigTimer()->isActive());
        TimerExpires(rig);
        ASSERT_TRUE(WaitFor([&] { return Settled(rig); }));
        EXPECT_EQ(rig.Connection().Delivery()->RunsHandedOver() - runsBefore, c.runs);
        const quint32 last = c.waiting.back().second.toUInt();
        EXPECT_EQ(rig.MemoryField(RoiField::_horizontalDelay), int(last));
        // A later change of the same parameter ends on the converter.
        ASSERT_TRUE(rig.ClientSet(hDelay, last + 1));
        ASSERT_TRUE(WaitFor([&] { return rig.MemoryField(RoiField::_horizontalDelay) == int(last + 1); }))
            << rig.MemoryField(RoiField::_horizontalDelay);
    }
}

// A region action and the settings around it wait in the clients' order:
// each press acts on the settings made before it, and a setting made after
// it comes after it.
TEST(RoiWrapperWaiting, ActionsWaitInOrderWithTheSettings)
{
    WrapperRig rig(kMardex);
    ASSERT_NO_FATAL_FAILURE(Start(rig));
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInMode), 1u)); // a free selection
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInW), 640u));
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInX), 100u));
    ASSERT_TRUE(WaitFor([&] {
        return rig.MemoryField(RoiField::_inputActivePixels) == 640 && rig.MemoryField(RoiField::_inputHStartOffset) == 100;
    }));
    const quint32 kSelectAll = 1;
    const int screenW = int(rig.U(Param::CfgInScreenW));
    ASSERT_GT(screenW, 800);

    const struct {
        const char* name;
        std::vector<std::pair<Param, quint32>> changes;
        int width;
        int x;
    } cases[] = {
        {"settings before the press", {{Param::CfgInW, 720}, {Param::RoiAction, kSelectAll}, {Param::RoiAction, 0}},
         screenW, 0},
        {"a setting after the press",
         {{Param::CfgInX, 40}, {Param::RoiAction, kSelectAll}, {Param::RoiAction, 0}, {Param::CfgInW, 800}}, 800, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FailARead(rig));
        std::vector<std::pair<quint32, QVariant>> sets;
        for (const auto& change : c.changes)
            sets.push_back({rig.Id(change.first), change.second});
        // An action is never folded.
        ASSERT_NO_FATAL_FAILURE(ClientSets(rig, sets, int(c.changes.size())));
        TimerExpires(rig);
        ASSERT_TRUE(WaitFor([&] { return Settled(rig); }));
        EXPECT_EQ(rig.MemoryField(RoiField::_inputActivePixels), c.width);
        EXPECT_EQ(rig.MemoryField(RoiField::_inputHStartOffset), c.x);
        EXPECT_EQ(rig.U(Param::RoiAction), 0u);
        ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInW), 640u));
        ASSERT_TRUE(WaitFor([&] { return rig.MemoryField(RoiField::_inputActivePixels) == 640; }));
    }
}

// A setting that never folds (a selection refits the region it finds)
// waits write by write: a selection and back is not one write of the
// first.
TEST(RoiWrapperWaiting, SettingsThatNeverFoldWaitEachOnItsOwn)
{
    WrapperRig rig(kMardex);
    ASSERT_NO_FATAL_FAILURE(Start(rig));
    ASSERT_NO_FATAL_FAILURE(FailARead(rig));
    const quint32 mode = rig.Id(Param::CfgInMode);
    const quint32 hDelay = rig.Id(Param::GenHDelay);
    std::vector<std::pair<quint32, QVariant>> sets;
    for (quint32 value : {2u, 3u, 2u}) {
        sets.push_back({mode, value});
        sets.push_back({hDelay, 200u + value});
        sets.push_back({hDelay, 100u + value});
    }
    // Three selections, each followed by its last delay.
    ASSERT_NO_FATAL_FAILURE(ClientSets(rig, sets, 6));
    TimerExpires(rig);
    ASSERT_TRUE(WaitFor([&] { return Settled(rig); }));
    EXPECT_EQ(rig.U(Param::CfgInMode), 2u);
    EXPECT_EQ(rig.MemoryField(RoiField::_horizontalDelay), 102);
}

// The daemon stops while changes wait, before the event loop runs again:
// they reach the converter at once, after one more read of the
// configuration where it could not be read; where it still cannot, they
// go with the daemon.
TEST(RoiWrapperWaiting, AStopAppliesWhatWaitsWhereTheConfigurationReads)
{
    const struct {
        const char* name;
        bool rereadBefore; // the timer's reread succeeded; the changes wait their turn
        bool refusedAtStop;
        bool applied;
    } cases[] = {
        {"the read at the stop succeeds", false, false, true},
        {"the changes wait their turn after a reread", true, false, true},
        {"the read at the stop is refused", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WrapperRig rig(kQuastel);
        ASSERT_NO_FATAL_FAILURE(Start(rig));
        ASSERT_NO_FATAL_FAILURE(FailARead(rig));
        const int before = rig.MemoryField(RoiField::_horizontalDelay);
        ASSERT_NE(before, 300);
        ASSERT_NO_FATAL_FAILURE(ClientSets(rig, {{rig.Id(Param::InRgbRange), 1u}, {rig.Id(Param::GenHDelay), 300u}}, 2));
        if (c.rereadBefore) {
            TimerExpires(rig);
            ASSERT_TRUE(rig.W().TakesChanges());
        }
        ASSERT_EQ(rig.Connection().Delivery()->Waiting(), 2);
        if (c.refusedAtStop)
            RefuseReads(rig, kReadConfig, 1);

        ConverterStop stop(0, &rig.Handler(), nullptr);
        StopSequence(DaemonClock(), DaemonClock().NowMs()).Run({&stop}, {}, nullptr);
        EXPECT_EQ(rig.Connection().Delivery()->Waiting(), c.applied ? 0 : 2);
        EXPECT_EQ(rig.MemoryField(RoiField::_horizontalDelay), c.applied ? 300 : before);
        EXPECT_EQ((rig.Memory(23) & 0x40) == 0x40, c.applied);
        EXPECT_TRUE(rig.W().IsLinkUp());
    }
}

// The values of the ids a client watches, as the store reports them.
class Watcher : public ConfigEventListener {
public:
    int IntegerChanged(eParam_t id, int value, timeval) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _values[quint32(id)].push_back(value);
        return 0;
    }
    // The values reported of an id that are older than one reported
    // before them (its values only grow).
    std::string Older(quint32 id)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::ostringstream text;
        int newest = -1;
        for (int v : _values[id]) {
            if (v < newest)
                text << v << " after " << newest << "; ";
            newest = std::max(newest, v);
        }
        return text.str();
    }

private:
    std::mutex _mutex;
    std::map<quint32, std::vector<int>> _values;
};

// A client sets both genlock delays 20 times a second while the converter
// refuses three block reads: once the reads succeed again, the converter
// and what the wrapper publishes end with the last values set, and no
// value a watching client hears is older than one it heard before.
TEST(RoiWrapperWaiting, SetsAtTwentyASecondThroughThreeRefusedReadsEndOnTheConverter)
{
    WrapperRig rig(kMardex);
    ASSERT_NO_FATAL_FAILURE(Start(rig));
    const quint32 h = rig.Id(Param::GenHDelay);
    const quint32 v = rig.Id(Param::GenVDelay);
    Watcher watcher;
    rig.Watch(&watcher);

    const int kSets = 160;
    const int kFaultAt = 20;
    uint64_t faultMark = 0;
    std::map<quint32, quint32> set;
    for (int i = 0; i < kSets; ++i) {
        if (i == kFaultAt) {
            faultMark = rig.Mark();
            RefuseReads(rig, kRequestData, 3);
        }
        const quint32 id = i % 2 ? v : h;
        set[id] = quint32(i % 2 ? 30 + i / 2 : 100 + i / 2);
        ASSERT_TRUE(rig.ClientSet(id, set[id]));
        ASSERT_FALSE(rig.W().HasCommError());
        // The client's pace: the wrapper's timers run meanwhile.
        Spin(50);
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            return Settled(rig) && rig.MemoryField(RoiField::_horizontalDelay) == int(set[h]) &&
                   rig.MemoryField(RoiField::_verticalDelay) == int(set[v]);
        },
        30000))
        << "converter " << rig.MemoryField(RoiField::_horizontalDelay) << "/"
        << rig.MemoryField(RoiField::_verticalDelay) << ", set " << set[h] << "/" << set[v] << ", waiting "
        << rig.Connection().Delivery()->Waiting();
    EXPECT_EQ(rig.U(Param::GenHDelay), set[h]);
    EXPECT_EQ(rig.U(Param::GenVDelay), set[v]);
    rig.Poll();
    EXPECT_EQ(rig.ClientRead(h), int(set[h]));
    EXPECT_EQ(rig.ClientRead(v), int(set[v]));
    rig.Unwatch(&watcher);
    EXPECT_EQ(watcher.Older(h), "");
    EXPECT_EQ(watcher.Older(v), "");
    int refused = 0;
    for (const convsim::LogEntry& e : rig.Since(faultMark))
        refused += e.code == kRequestData && e.answer.size() > 3 && e.answer[3] != 0;
    EXPECT_EQ(refused, 3);
}

} // namespace
