// Clients' changes taken while the converter's configuration cannot be
// read: they wait (the newest value per parameter, actions in order), the
// reread that ends the wait is due 2000 ms after the failure whatever
// changes come meanwhile, a value whose change waits is not published, and
// once a reread succeeds the changes reach the converter.
#include <gtest/gtest.h>

#include <QTimer>

#include <map>
#include <sstream>

#include "wrapperrig.h"

using namespace roiscaler;

namespace {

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

// The wrapper's failed read, with no reread due.
void FailARead(WrapperRig& rig)
{
    RefuseReads(rig, kReadConfig, 1);
    rig.W().ReadDeviceConfig();
    ASSERT_TRUE(rig.W().IsConfigReadFailed());
    ASSERT_TRUE(rig.W().IsLinkUp());
    rig.W().ConfigTimer()->stop();
}

// Whether the wrapper applied what waited: its reread succeeded and no
// change waits.
bool Settled(WrapperRig& rig)
{
    return !rig.W().IsConfigReadFailed() && rig.W().WaitingChanges() == 0;
}

TEST(RoiWrapperWaiting, ChangesWaitUnpublishedAndReachTheConverterAfterTheReread)
{
    WrapperRig rig(kQuastel);
    ASSERT_TRUE(rig.Start());
    const quint32 smpte = rig.Id(Param::InRgbRange);
    const quint32 hDelay = rig.Id(Param::GenHDelay);
    ASSERT_NE(rig.U(Param::GenHDelay), 300u);
    ASSERT_NO_FATAL_FAILURE(FailARead(rig));

    const uint64_t mark = rig.Mark();
    // The first change makes the reread due; later ones leave it.
    rig.Set(smpte, 1u);
    ASSERT_TRUE(rig.W().ConfigTimer()->isActive());
    EXPECT_EQ(rig.W().ConfigTimer()->interval(), RoiScalerWrapper::kConfigTimerMs);
    rig.W().ConfigTimer()->start(kFarMs);
    rig.Set(hDelay, 200u);
    rig.Set(hDelay, 300u);
    EXPECT_TRUE(rig.Since(mark).empty()) << "nothing reaches the converter yet";
    EXPECT_EQ(rig.Field(RoiField::_isSmpte), 0);
    EXPECT_EQ(rig.W().WaitingChanges(), 2) << "the newest value per parameter";
    EXPECT_GT(rig.W().ConfigTimer()->remainingTime(), RoiScalerWrapper::kConfigTimerMs)
        << "a change put the reread off";

    // A reread that fails again makes the next one due in the timer's
    // period.
    RefuseReads(rig, kReadConfig, 1);
    rig.W().UpdateConfig();
    ASSERT_TRUE(rig.W().IsConfigReadFailed());
    ASSERT_TRUE(rig.W().ConfigTimer()->isActive());
    EXPECT_LE(rig.W().ConfigTimer()->remainingTime(), RoiScalerWrapper::kConfigTimerMs);
    EXPECT_EQ(rig.W().WaitingChanges(), 2);

    // A status pass publishes everything but what waits: the store holds
    // the newer values its clients set.
    std::vector<ConfigDeviceState_t> published;
    QObject::connect(&rig.W(), &DeviceWrapper::DeviceStateUpdated,
                     [&published](const ConfigDeviceState_t& state) { published.push_back(state); });
    rig.Poll();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_FALSE(published[0].contains(smpte));
    EXPECT_FALSE(published[0].contains(hDelay));
    EXPECT_TRUE(published[0].contains(rig.Id(Param::ModuleName)));

    // The timer's reread succeeds; the changes follow, newest values only.
    rig.W().UpdateConfig();
    ASSERT_TRUE(WaitFor([&] { return Settled(rig); }));
    EXPECT_EQ(rig.Memory(23) & 0x40, 0x40);
    EXPECT_EQ(rig.MemoryField(RoiField::_horizontalDelay), 300);
    EXPECT_EQ(rig.U(Param::GenHDelay), 300u);
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.back().value(hDelay).toUInt(), 300u);
    EXPECT_EQ(published.back().value(smpte), QVariant(true));
    for (const ConfigDeviceState_t& state : published)
        EXPECT_NE(state.value(hDelay, 300u).toUInt(), 200u) << "a folded value was published";

    // Later changes go through at once again.
    rig.Set(hDelay, 400u);
    EXPECT_EQ(rig.MemoryField(RoiField::_horizontalDelay), 400);
}

// A region action and the settings around it wait in the clients' order:
// each press acts on the settings made before it, and a setting made after
// it comes after it.
TEST(RoiWrapperWaiting, ActionsWaitInOrderWithTheSettings)
{
    WrapperRig rig(kMardex);
    ASSERT_TRUE(rig.Start());
    rig.Set(rig.Id(Param::CfgInMode), 1u); // a free selection
    rig.Set(rig.Id(Param::CfgInW), 640u);
    rig.Set(rig.Id(Param::CfgInX), 100u);
    ASSERT_EQ(rig.MemoryField(RoiField::_inputActivePixels), 640);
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
        for (const auto& change : c.changes)
            rig.Set(rig.Id(change.first), change.second);
        EXPECT_EQ(rig.W().WaitingChanges(), int(c.changes.size())) << "an action is never folded";
        rig.W().UpdateConfig();
        ASSERT_TRUE(WaitFor([&] { return Settled(rig); }));
        EXPECT_EQ(rig.MemoryField(RoiField::_inputActivePixels), c.width);
        EXPECT_EQ(rig.MemoryField(RoiField::_inputHStartOffset), c.x);
        EXPECT_EQ(rig.U(Param::RoiAction), 0u);
        rig.Set(rig.Id(Param::CfgInW), 640u);
    }
}

// A setting that never folds (a selection refits the region it finds)
// waits write by write, as in the store connection's backlog: a selection
// and back is not one write of the first.
TEST(RoiWrapperWaiting, SettingsThatNeverFoldWaitEachOnItsOwn)
{
    WrapperRig rig(kMardex);
    ASSERT_TRUE(rig.Start());
    ASSERT_NO_FATAL_FAILURE(FailARead(rig));
    const quint32 mode = rig.Id(Param::CfgInMode);
    const quint32 hDelay = rig.Id(Param::GenHDelay);
    for (quint32 value : {2u, 3u, 2u}) {
        rig.Set(mode, value);
        rig.Set(hDelay, 200u + value);
        rig.Set(hDelay, 100u + value);
    }
    EXPECT_EQ(rig.W().WaitingChanges(), 6) << "three selections, each followed by its last delay";
    rig.W().UpdateConfig();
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
        bool rereadBefore; // the timer's reread succeeded; the changes wait their turns
        bool refusedAtStop;
        bool applied;
    } cases[] = {
        {"the read at the stop succeeds", false, false, true},
        {"the changes wait their turns after a reread", true, false, true},
        {"the read at the stop is refused", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WrapperRig rig(kQuastel);
        ASSERT_TRUE(rig.Start());
        ASSERT_NO_FATAL_FAILURE(FailARead(rig));
        const int before = rig.MemoryField(RoiField::_horizontalDelay);
        ASSERT_NE(before, 300);
        rig.Set(rig.Id(Param::InRgbRange), 1u);
        rig.Set(rig.Id(Param::GenHDelay), 300u);
        if (c.rereadBefore) {
            rig.W().UpdateConfig();
            ASSERT_FALSE(rig.W().IsConfigReadFailed());
        }
        ASSERT_EQ(rig.W().WaitingChanges(), 2);
        if (c.refusedAtStop)
            RefuseReads(rig, kReadConfig, 1);

        rig.W().FinishBeforeStop();
        EXPECT_EQ(rig.W().WaitingChanges(), c.applied ? 0 : 2);
        EXPECT_EQ(rig.MemoryField(RoiField::_horizontalDelay), c.applied ? 300 : before);
        EXPECT_EQ((rig.Memory(23) & 0x40) == 0x40, c.applied);
        EXPECT_TRUE(rig.W().IsLinkUp());
    }
}

// A client sets both genlock delays 20 times a second while the converter
// refuses three block reads: once the reads succeed again, the converter
// and what the wrapper publishes end with the last values set, and no
// value published after a set is older than that set's.
TEST(RoiWrapperWaiting, SetsAtTwentyASecondThroughThreeRefusedReadsEndOnTheConverter)
{
    WrapperRig rig(kMardex);
    ASSERT_TRUE(rig.Start());
    const quint32 h = rig.Id(Param::GenHDelay);
    const quint32 v = rig.Id(Param::GenVDelay);
    // The last value set of each delay, and the published values that
    // differed from it.
    std::map<quint32, quint32> set;
    std::ostringstream older;
    QObject::connect(&rig.W(), &DeviceWrapper::DeviceStateUpdated, [&](const ConfigDeviceState_t& state) {
        for (auto it = set.begin(); it != set.end(); ++it)
            if (state.contains(it->first) && state.value(it->first).toUInt() != it->second)
                older << std::hex << it->first << std::dec << '=' << state.value(it->first).toUInt() << " (set "
                      << it->second << ") ";
    });

    const int kSets = 160;
    const int kFaultAt = 20;
    uint64_t faultMark = 0;
    for (int i = 0; i < kSets; ++i) {
        if (i == kFaultAt) {
            faultMark = rig.Mark();
            RefuseReads(rig, kRequestData, 3);
        }
        const quint32 id = i % 2 ? v : h;
        set[id] = quint32(i % 2 ? 30 + i / 2 : 100 + i / 2);
        rig.Set(id, set[id]);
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
        << rig.MemoryField(RoiField::_verticalDelay) << ", set " << set[h] << "/" << set[v]
        << ", waiting " << rig.W().WaitingChanges();
    EXPECT_EQ(rig.U(Param::GenHDelay), set[h]);
    EXPECT_EQ(rig.U(Param::GenVDelay), set[v]);
    rig.Poll();
    EXPECT_EQ(older.str(), "");
    int refused = 0;
    for (const convsim::LogEntry& e : rig.Since(faultMark))
        refused += e.code == kRequestData && e.answer.size() > 3 && e.answer[3] != 0;
    EXPECT_EQ(refused, 3);
}

} // namespace
