#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "eventbacklog.h"

namespace {

typedef std::pair<quint32, int> Change;
typedef std::vector<Change> Changes;

// One run, as (id, value) pairs.
Changes TakeRun(EventBacklog& backlog, bool& more)
{
    ParamChanges run;
    Changes taken;
    if (backlog.TakeRun(run, more))
        for (const ParamChange& change : run)
            taken.push_back({change.id, change.value.toInt()});
    return taken;
}

// Takes run after run until none waits: each with the clients' sets it
// stands for.
void Drain(EventBacklog& backlog, const std::function<void(const ParamChanges& run, int sets)>& each)
{
    bool more = true;
    ParamChanges run;
    int sets = 0;
    while (more && backlog.TakeRun(run, more, sets))
        each(run, sets);
}

// The taker of a writer thread's changes: it runs only when woken (wakes
// counts the Adds that said a wake-up is due), drains the backlog at each
// wake-up, run by run, noting each id's values in the order taken, and
// ends once the writer is done (written) and every wake-up is handled.
// afterWake runs after each wake-up's drain.
struct WokenTaker {
    std::map<quint32, int> last;
    bool ordered = true;

    void Run(EventBacklog& backlog, const std::atomic<int>& wakes, const std::atomic<bool>& written,
             const std::function<void(const ParamChanges& run)>& each = nullptr,
             const std::function<void()>& afterWake = nullptr)
    {
        int handled = 0;
        for (;;) {
            const bool done = written.load();
            if (handled == wakes.load()) {
                if (done)
                    break;
                std::this_thread::yield();
                continue;
            }
            ++handled;
            Drain(backlog, [&](const ParamChanges& run, int) {
                for (const ParamChange& change : run) {
                    ordered = ordered && change.value.toInt() > last[change.id];
                    last[change.id] = change.value.toInt();
                }
                if (each)
                    each(run);
            });
            if (afterWake)
                afterWake();
        }
    }
};

// The runs of every waiting change, as (id, value) pairs.
std::vector<Changes> TakeRuns(EventBacklog& backlog)
{
    std::vector<Changes> runs;
    Drain(backlog, [&runs](const ParamChanges& run, int) {
        runs.emplace_back();
        for (const ParamChange& change : run)
            runs.back().push_back({change.id, change.value.toInt()});
    });
    return runs;
}

// Every waiting change, run by run, in order.
Changes TakeAll(EventBacklog& backlog)
{
    Changes taken;
    for (const Changes& run : TakeRuns(backlog))
        taken.insert(taken.end(), run.begin(), run.end());
    return taken;
}

struct FoldCase {
    const char* name;
    std::vector<Change> added;
    std::vector<Change> taken;
};

// Each id's newest value, the ids in the order of their last change.
const FoldCase kFoldCases[] = {
    {"one change", {{1, 10}}, {{1, 10}}},
    {"burst of one id", {{1, 10}, {1, 11}, {1, 12}}, {{1, 12}}},
    {"distinct ids keep their order", {{3, 1}, {1, 2}, {2, 3}}, {{3, 1}, {1, 2}, {2, 3}}},
    {"an id changed again moves behind the others", {{1, 1}, {2, 2}, {1, 3}}, {{2, 2}, {1, 3}}},
    {"first id changed last goes last", {{1, 1}, {2, 1}, {3, 1}, {2, 2}, {1, 2}}, {{3, 1}, {2, 2}, {1, 2}}},
    {"the last of the list changed again stays last", {{1, 1}, {2, 1}, {2, 2}}, {{1, 1}, {2, 2}}},
    {"back to an earlier value is a change", {{1, 5}, {2, 1}, {1, 6}, {1, 5}}, {{2, 1}, {1, 5}}},
};

class EventBacklogFoldTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(EventBacklogFoldTest, NewestPerIdInTheOrderOfTheLastChange)
{
    EventBacklog backlog;
    for (const Change& c : GetParam().added)
        backlog.Add(c.first, c.second, LumoTimeStamp());
    EXPECT_EQ(backlog.Size(), int(GetParam().taken.size()));
    EXPECT_EQ(TakeAll(backlog), GetParam().taken);
    EXPECT_EQ(backlog.Size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventBacklogFoldTest, ::testing::ValuesIn(kFoldCases),
                         [](const ::testing::TestParamInfo<FoldCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A script against the backlog: settings that fold (S), kept settings
// that never fold (U) and actions (A) added, takes (T) of a run between
// them.
struct Op {
    char what;
    quint32 id;
    int value;
};

Op S(quint32 id, int value) { return {'S', id, value}; }
Op U(quint32 id, int value) { return {'U', id, value}; }
Op A(quint32 id, int value) { return {'A', id, value}; }
Op T() { return {'T', 0, 0}; }

ChangeKind KindOf(const Op& op)
{
    return op.what == 'A' ? ChangeKind::Acts : op.what == 'U' ? ChangeKind::NeverFolds : ChangeKind::Folds;
}

struct ActionCase {
    const char* name;
    std::vector<Op> ops;
    // Every change taken: by the takes of the script, then the rest.
    std::vector<Change> taken;
};

const quint32 kAct = 9;
const quint32 kOtherAct = 8;

// Actions are never folded and keep their place among the settings; a
// setting folds only with the values of its id since the newest waiting
// action, in the order of the last change.
const ActionCase kActionCases[] = {
    {"an action and its reset both count", {A(kAct, 2), A(kAct, 0)}, {{kAct, 2}, {kAct, 0}}},
    {"the same action twice counts twice", {A(kAct, 2), A(kAct, 2)}, {{kAct, 2}, {kAct, 2}}},
    {"settings before an action are taken before it", {S(1, 1), S(2, 1), A(kAct, 2)}, {{1, 1}, {2, 1}, {kAct, 2}}},
    {"a setting after an action is taken after it", {A(kAct, 2), S(1, 1), A(kAct, 0)},
     {{kAct, 2}, {1, 1}, {kAct, 0}}},
    {"a setting does not fold across an action", {S(1, 1), A(kAct, 2), S(1, 2)}, {{1, 1}, {kAct, 2}, {1, 2}}},
    {"a setting changed after an action leaves the one before in place", {S(1, 1), S(2, 1), A(kAct, 2), S(1, 2)},
     {{1, 1}, {2, 1}, {kAct, 2}, {1, 2}}},
    {"settings fold between actions in last-change order",
     {S(1, 1), S(2, 1), S(1, 2), A(kAct, 2), S(2, 2), S(1, 3), S(2, 3), A(kAct, 0), S(1, 4)},
     {{2, 1}, {1, 2}, {kAct, 2}, {1, 3}, {2, 3}, {kAct, 0}, {1, 4}}},
    {"actions of two ids keep the store's order", {A(kAct, 2), A(kOtherAct, 1), A(kAct, 0)},
     {{kAct, 2}, {kOtherAct, 1}, {kAct, 0}}},
    {"a setting taken from before an action does not stop the fold after it",
     {S(1, 1), A(kAct, 2), S(1, 2), T(), S(1, 3)}, {{1, 1}, {kAct, 2}, {1, 3}}},
    {"once the action is taken the settings after it fold as before",
     {S(1, 1), A(kAct, 2), S(1, 2), T(), T(), S(2, 1), S(1, 3)}, {{1, 1}, {kAct, 2}, {2, 1}, {1, 3}}},
    {"an action after everything was taken", {S(1, 1), T(), A(kAct, 1), S(1, 2), S(1, 3)},
     {{1, 1}, {kAct, 1}, {1, 3}}},
    // A setting whose effect depends on what it finds: each write counts,
    // and it keeps its place among the others as an action does.
    {"a kept setting keeps every value", {U(3, 1), U(3, 2), U(3, 1)}, {{3, 1}, {3, 2}, {3, 1}}},
    {"settings do not fold across a kept one", {S(1, 1), U(3, 1), S(1, 2), U(3, 2), S(1, 3)},
     {{1, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}}},
    {"settings fold between kept ones and actions", {U(3, 1), S(1, 1), S(2, 1), S(1, 2), A(kAct, 2), S(2, 2),
                                                          S(2, 3)},
     {{3, 1}, {2, 1}, {1, 2}, {kAct, 2}, {2, 3}}},
};

class EventBacklogActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(EventBacklogActionTest, ActionsKeepTheirPlaceAndSettingsFoldBetweenThem)
{
    EventBacklog backlog;
    std::vector<Change> taken;
    for (const Op& op : GetParam().ops) {
        if (op.what == 'T') {
            bool more = false;
            const Changes run = TakeRun(backlog, more);
            ASSERT_FALSE(run.empty());
            taken.insert(taken.end(), run.begin(), run.end());
            continue;
        }
        backlog.Add(op.id, op.value, LumoTimeStamp(), KindOf(op));
    }
    const std::vector<Change> rest = TakeAll(backlog);
    taken.insert(taken.end(), rest.begin(), rest.end());
    EXPECT_EQ(taken, GetParam().taken);
    EXPECT_EQ(backlog.Size(), 0);
    EXPECT_EQ(backlog.TakeDropped(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventBacklogActionTest, ::testing::ValuesIn(kActionCases),
                         [](const ::testing::TestParamInfo<ActionCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A run is everything that waits up to the first action, kept settings
// among the rest; an action comes alone, after the settings before it.
TEST(EventBacklogTest, ARunEndsBeforeTheFirstAction)
{
    EventBacklog backlog;
    for (const Op& op : {S(1, 1), U(3, 1), S(2, 1), U(3, 2), S(1, 2), A(kAct, 2), A(kAct, 0), S(1, 3), U(3, 3)})
        backlog.Add(op.id, op.value, LumoTimeStamp(), KindOf(op));
    const std::vector<Changes> runs = {
        {{1, 1}, {3, 1}, {2, 1}, {3, 2}, {1, 2}}, {{kAct, 2}}, {{kAct, 0}}, {{1, 3}, {3, 3}}};
    EXPECT_EQ(TakeRuns(backlog), runs);
    EXPECT_EQ(backlog.Size(), 0);
}

// A waiting action of an id counts as a waiting change of it until the
// last of its writes is taken.
TEST(EventBacklogTest, HoldsAnActionUntilItsLastWriteIsTaken)
{
    EventBacklog backlog;
    backlog.Add(kAct, 2, LumoTimeStamp(), ChangeKind::Acts);
    backlog.Add(1, 1, LumoTimeStamp());
    backlog.Add(kAct, 0, LumoTimeStamp(), ChangeKind::Acts);
    bool more = false;
    EXPECT_EQ(TakeRun(backlog, more), Changes({{kAct, 2}}));
    EXPECT_TRUE(more);
    EXPECT_TRUE(backlog.Holds(kAct)) << "its reset still waits";
    EXPECT_EQ(TakeRun(backlog, more), Changes({{1, 1}}));
    EXPECT_FALSE(backlog.Holds(1));
    EXPECT_TRUE(backlog.Holds(kAct));
    EXPECT_EQ(TakeRun(backlog, more), Changes({{kAct, 0}}));
    EXPECT_FALSE(more);
    EXPECT_FALSE(backlog.Holds(kAct));
}

// Beyond the bound the oldest actions go, counted; the settings around a
// dropped action fold as one stretch, so memory stays bounded however
// many actions and settings pile up.
TEST(EventBacklogTest, ActionsBeyondTheBoundAreDroppedOldestFirstAndCounted)
{
    const int kOver = 5;
    const int count = EventBacklog::kMaxActions + kOver;
    EventBacklog backlog;
    backlog.Add(1, 0, LumoTimeStamp());
    for (int i = 1; i <= count; ++i) {
        backlog.Add(kAct, i, LumoTimeStamp(), ChangeKind::Acts);
        backlog.Add(1, i, LumoTimeStamp());
        backlog.Add(2, i, LumoTimeStamp());
    }
    EXPECT_EQ(backlog.TakeDropped(), kOver);
    EXPECT_EQ(backlog.TakeDropped(), 0) << "counted once";

    // The settings of the dropped actions' stretches come down to their
    // newest values, before the oldest action kept.
    Changes expected = {{1, kOver}, {2, kOver}};
    for (int i = kOver + 1; i <= count; ++i)
        expected.insert(expected.end(), {{kAct, i}, {1, i}, {2, i}});
    EXPECT_EQ(backlog.Size(), int(expected.size()));
    EXPECT_EQ(TakeAll(backlog), expected);

    const int kIds = 3;
    for (int i = 1; i <= 10000; ++i) {
        backlog.Add(kAct, i, LumoTimeStamp(), ChangeKind::Acts);
        for (int id = 1; id <= kIds; ++id)
            backlog.Add(quint32(id), i, LumoTimeStamp());
    }
    EXPECT_EQ(backlog.Size(), EventBacklog::kMaxActions * (1 + kIds) + kIds);
    EXPECT_EQ(backlog.TakeDropped(), 10000 - EventBacklog::kMaxActions);
}

// Kept settings have a bound of their own, and beyond it the oldest is not
// dropped: it joins the settings around it as one of them, so the last
// value a client wrote of its id is never lost.
TEST(EventBacklogTest, KeptSettingsBeyondTheirBoundFoldOldestFirstAndKeepTheirLastValue)
{
    const quint32 kKept = 3;
    const int kOver = 4;
    const int count = EventBacklog::kMaxKept + kOver;
    EventBacklog backlog;
    backlog.Add(1, 0, LumoTimeStamp());
    backlog.Add(kKept, 0, LumoTimeStamp(), ChangeKind::NeverFolds);
    for (int i = 1; i <= count; ++i) {
        backlog.Add(1, i, LumoTimeStamp());
        backlog.Add(kKept, i, LumoTimeStamp(), ChangeKind::NeverFolds);
    }
    EXPECT_EQ(backlog.TakeDropped(), 0) << "nothing dropped";
    // The oldest kOver + 1 kept values and the settings between them fold
    // to the newest of each id, in the order of their last change.
    Changes expected = {{kKept, kOver}};
    for (int i = kOver + 1; i <= count; ++i)
        expected.insert(expected.end(), {{1, i}, {kKept, i}});
    EXPECT_EQ(TakeAll(backlog), expected);

    // Kept settings beyond their bound drop no action, nor do actions
    // beyond theirs make a kept setting fold.
    backlog.Add(kAct, 1, LumoTimeStamp(), ChangeKind::Acts);
    backlog.Add(kKept, 7, LumoTimeStamp(), ChangeKind::NeverFolds);
    for (int i = 0; i < EventBacklog::kMaxKept; ++i)
        backlog.Add(kKept, 8, LumoTimeStamp(), ChangeKind::NeverFolds);
    for (int i = 2; i <= EventBacklog::kMaxActions; ++i)
        backlog.Add(kAct, i, LumoTimeStamp(), ChangeKind::Acts);
    EXPECT_EQ(backlog.TakeDropped(), 0);
    const Changes taken = TakeAll(backlog);
    ASSERT_EQ(taken.size(), size_t(EventBacklog::kMaxKept + EventBacklog::kMaxActions + 1));
    EXPECT_EQ(taken.front(), Change(kAct, 1));
    EXPECT_EQ(taken[1], Change(kKept, 7)) << "the oldest kept one waits on as a setting";
    EXPECT_EQ(taken[2], Change(kKept, 8));
}

// A client's set of the value its config showed (ParamChange::repeats)
// waits as such; folded, the value repeats only where every set it stands
// for did, whether it folded as it came or as kept settings beyond their
// bound gave way.
TEST(EventBacklogTest, AFoldedValueRepeatsOnlyWhereEverySetDid)
{
    const auto repeat = [](quint32 id, int value, bool repeats) {
        ParamChange change{id, value, LumoTimeStamp()};
        change.repeats = repeats;
        return change;
    };
    const struct {
        const char* name;
        std::vector<ParamChange> added;
        ChangeKind kind;
        std::vector<bool> taken;
    } cases[] = {
        {"a repeat alone", {repeat(1, 5, true)}, ChangeKind::Folds, {true}},
        {"repeats of one value", {repeat(1, 5, true), repeat(1, 5, true)}, ChangeKind::Folds, {true}},
        {"a change, then its value set again", {repeat(1, 5, false), repeat(1, 5, true)}, ChangeKind::Folds, {false}},
        {"a repeat, then a change", {repeat(1, 5, true), repeat(1, 6, false)}, ChangeKind::Folds, {false}},
        {"kept settings wait each as it came",
         {repeat(1, 5, false), repeat(1, 5, true)},
         ChangeKind::NeverFolds,
         {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventBacklog backlog;
        for (const ParamChange& change : c.added)
            backlog.Add(change, c.kind);
        ParamChanges run;
        bool more = false;
        ASSERT_TRUE(backlog.TakeRun(run, more));
        std::vector<bool> taken;
        for (const ParamChange& change : run)
            taken.push_back(change.repeats);
        EXPECT_EQ(taken, c.taken);
    }

    // Kept settings beyond their bound fold as one stretch.
    EventBacklog backlog;
    backlog.Add(repeat(3, 0, false), ChangeKind::NeverFolds);
    backlog.Add(repeat(3, 0, true), ChangeKind::NeverFolds);
    for (int i = 0; i < EventBacklog::kMaxKept; ++i)
        backlog.Add(repeat(3, 1, true), ChangeKind::NeverFolds);
    ParamChanges run;
    bool more = false;
    ASSERT_TRUE(backlog.TakeRun(run, more));
    ASSERT_FALSE(run.isEmpty());
    EXPECT_EQ(run.front().value.toInt(), 0);
    EXPECT_FALSE(run.front().repeats) << "the change and the repeat after it, folded";
    EXPECT_TRUE(run.back().repeats);
}

// Every set the store acknowledged is in one place at any time: taken in a
// run, dropped as an action beyond the bound, or still waiting; a folded
// value stands for each set it replaced.
TEST(EventBacklogTest, EverySetIsTakenDroppedOrWaiting)
{
    struct Script {
        const char* name;
        std::vector<Op> ops;
        // Per take of the script, the sets its run stands for.
        std::vector<int> runSets;
    };
    std::vector<Script> scripts = {
        {"a burst of one id is one value of three sets", {S(1, 1), S(1, 2), S(1, 3), T()}, {3}},
        {"folding stops at an action", {S(1, 1), S(1, 2), A(kAct, 1), S(1, 3), T(), T(), T()}, {2, 1, 1}},
        {"kept settings count one each", {U(3, 1), U(3, 2), S(1, 1), S(1, 2), T()}, {4}},
    };
    for (const ActionCase& c : kActionCases)
        scripts.push_back({c.name, c.ops, {}});
    Script overBounds{"actions and kept settings beyond their bounds", {}, {}};
    for (int i = 0; i < EventBacklog::kMaxActions + EventBacklog::kMaxKept + 50; ++i)
        overBounds.ops.insert(overBounds.ops.end(), {S(1, i), A(kAct, i), S(2, i), U(3, i), S(1, i + 1)});
    scripts.push_back(overBounds);

    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        EventBacklog backlog;
        int added = 0, taken = 0, dropped = 0;
        std::vector<int> runSets;
        for (const Op& op : script.ops) {
            if (op.what == 'T') {
                ParamChanges run;
                bool more = false;
                int sets = 0;
                ASSERT_TRUE(backlog.TakeRun(run, more, sets));
                runSets.push_back(sets);
                taken += sets;
            } else {
                backlog.Add(op.id, op.value, LumoTimeStamp(), KindOf(op));
                ++added;
            }
            dropped += backlog.TakeDropped();
            ASSERT_EQ(backlog.SetsWaiting() + taken + dropped, added);
        }
        if (!script.runSets.empty()) {
            EXPECT_EQ(runSets, script.runSets);
        }
        Drain(backlog, [&taken](const ParamChanges&, int sets) { taken += sets; });
        EXPECT_EQ(backlog.SetsWaiting(), 0);
        EXPECT_EQ(taken + dropped, added);
    }
}

// Once everything is taken, nothing is held, however the bound was
// crossed: an id held for ever would make the daemon's published value of
// it give way for ever.
TEST(EventBacklogTest, NothingIsHeldOnceEverythingIsTaken)
{
    const quint32 kKept = 3;
    const int n = EventBacklog::kMaxKept + 3;
    const struct {
        const char* name;
        std::function<void(EventBacklog&, int)> add;
    } cases[] = {
        {"actions dropped", [](EventBacklog& b, int i) { b.Add(kAct, i, LumoTimeStamp(), ChangeKind::Acts); }},
        {"settings folded around dropped actions",
         [](EventBacklog& b, int i) {
             b.Add(1, i, LumoTimeStamp());
             b.Add(kAct, i, LumoTimeStamp(), ChangeKind::Acts);
             b.Add(1, -i, LumoTimeStamp());
         }},
        {"kept settings joining the settings",
         [](EventBacklog& b, int i) { b.Add(kKept, i, LumoTimeStamp(), ChangeKind::NeverFolds); }},
        {"kept settings folded with settings of their id",
         [](EventBacklog& b, int i) {
             b.Add(kKept, -i, LumoTimeStamp());
             b.Add(kKept, i, LumoTimeStamp(), ChangeKind::NeverFolds);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventBacklog backlog;
        for (int i = 1; i <= n; ++i)
            c.add(backlog, i);
        EXPECT_FALSE(TakeAll(backlog).empty());
        EXPECT_EQ(backlog.Size(), 0);
        for (quint32 id : {quint32(1), kKept, kAct})
            EXPECT_FALSE(backlog.Holds(id)) << id;
        // And the next change of an id is held until taken, as before.
        backlog.Add(kAct, 0, LumoTimeStamp(), ChangeKind::Acts);
        EXPECT_TRUE(backlog.Holds(kAct));
        TakeAll(backlog);
        EXPECT_FALSE(backlog.Holds(kAct));
    }
}

TEST(EventBacklogTest, TheChangeKeepsItsTimeAndValueForm)
{
    EventBacklog backlog;
    backlog.Add(7, QString("a"), LumoTimeStamp(timeval{10, 5}));
    backlog.Add(7, QString("b"), LumoTimeStamp(timeval{11, 6}));
    ParamChanges run;
    bool more = true;
    ASSERT_TRUE(backlog.TakeRun(run, more));
    EXPECT_FALSE(more);
    ASSERT_EQ(run.size(), 1);
    EXPECT_EQ(run[0].id, 7u);
    EXPECT_EQ(run[0].value, QVariant(QString("b")));
    EXPECT_EQ(run[0].when.seconds, 11);
    EXPECT_EQ(run[0].when.microseconds, 6);
}

// How long the oldest set waits: a folded value keeps when the first of
// the sets it replaced came, a run says when its oldest came, and what is
// left waiting says when its own oldest did; a barrier given up keeps the
// earliest of the settings that fold into one with it.
TEST(EventBacklogTest, TheOldestSetKeepsWhenItCame)
{
    EventBacklog backlog;
    EXPECT_EQ(backlog.OldestSince(), -1);
    backlog.Add(1, 1, LumoTimeStamp(), ChangeKind::Folds, nullptr, 100);
    backlog.Add(2, 1, LumoTimeStamp(), ChangeKind::Folds, nullptr, 150);
    backlog.Add(1, 2, LumoTimeStamp(), ChangeKind::Folds, nullptr, 200);
    EXPECT_EQ(backlog.OldestSince(), 100) << "the first set of id 1 still waits, folded";
    backlog.Add(kAct, 1, LumoTimeStamp(), ChangeKind::Acts, nullptr, 300);
    backlog.Add(1, 3, LumoTimeStamp(), ChangeKind::Folds, nullptr, 400);
    ParamChanges run;
    bool more = false;
    int sets = 0;
    qint64 since = -2;
    ASSERT_TRUE(backlog.TakeRun(run, more, sets, nullptr, &since));
    EXPECT_EQ(sets, 3);
    EXPECT_EQ(since, 100);
    EXPECT_EQ(backlog.OldestSince(), 300);
    ASSERT_TRUE(backlog.TakeRun(run, more, sets, nullptr, &since));
    EXPECT_EQ(since, 300);
    EXPECT_EQ(backlog.OldestSince(), 400);
    ASSERT_TRUE(backlog.TakeRun(run, more, sets, nullptr, &since));
    EXPECT_EQ(since, 400);
    EXPECT_EQ(backlog.OldestSince(), -1);

    // Kept settings beyond their bound fold with what surrounds them.
    for (int i = 0; i <= EventBacklog::kMaxKept; ++i)
        backlog.Add(5, i, LumoTimeStamp(), ChangeKind::NeverFolds, nullptr, 1000 + i);
    backlog.Add(6, 1, LumoTimeStamp(), ChangeKind::Folds, nullptr, 5000);
    EXPECT_EQ(backlog.OldestSince(), 1000);
    qint64 oldest = -1;
    while (backlog.TakeRun(run, more, sets, nullptr, &since))
        if (oldest < 0)
            oldest = since;
    EXPECT_EQ(oldest, 1000);
}

TEST(EventBacklogTest, HoldsWhatWaitsUntilTaken)
{
    EventBacklog backlog;
    EXPECT_FALSE(backlog.Holds(1));
    backlog.Add(1, 1, LumoTimeStamp());
    backlog.Add(2, 1, LumoTimeStamp());
    backlog.Add(kAct, 1, LumoTimeStamp(), ChangeKind::Acts);
    backlog.Add(1, 2, LumoTimeStamp());
    EXPECT_TRUE(backlog.Holds(1));
    EXPECT_TRUE(backlog.Holds(2));
    EXPECT_FALSE(backlog.Holds(3));
    bool more = false;
    EXPECT_EQ(TakeRun(backlog, more), Changes({{1, 1}, {2, 1}}));
    EXPECT_TRUE(more);
    EXPECT_FALSE(backlog.Holds(2)) << "handed on";
    EXPECT_TRUE(backlog.Holds(1)) << "its newer value waits after the action";
    EXPECT_EQ(TakeRun(backlog, more), Changes({{kAct, 1}}));
    EXPECT_EQ(TakeRun(backlog, more), Changes({{1, 2}}));
    EXPECT_FALSE(more);
    EXPECT_FALSE(backlog.Holds(1));
    ParamChanges run;
    EXPECT_FALSE(backlog.TakeRun(run, more));
    EXPECT_FALSE(more);
    EXPECT_TRUE(run.isEmpty());
}

// One wake-up per batch: the taker is woken by the first change, takes
// until none is left, and the next change wakes it again.
TEST(EventBacklogTest, WakesTheTakerOncePerBatch)
{
    EventBacklog backlog;
    ParamChanges run;
    bool more = false;
    EXPECT_FALSE(backlog.TakeRun(run, more)) << "nothing waits";
    EXPECT_TRUE(backlog.Add(1, 1, LumoTimeStamp()));
    EXPECT_FALSE(backlog.Add(kAct, 1, LumoTimeStamp(), ChangeKind::Acts)) << "a wake-up is due already";
    EXPECT_FALSE(backlog.Add(1, 2, LumoTimeStamp()));
    ASSERT_TRUE(backlog.TakeRun(run, more));
    EXPECT_TRUE(more);
    EXPECT_FALSE(backlog.Add(3, 1, LumoTimeStamp())) << "the taker goes on by itself";
    ASSERT_TRUE(backlog.TakeRun(run, more));
    ASSERT_TRUE(backlog.TakeRun(run, more));
    EXPECT_FALSE(more);
    EXPECT_EQ(run.size(), 2) << "both settings after the action";
    EXPECT_TRUE(backlog.Add(4, 1, LumoTimeStamp())) << "the taker stopped: woken again";
    ASSERT_TRUE(backlog.TakeRun(run, more));
    EXPECT_FALSE(more);
    // A taker woken when nothing is left re-arms the wake-up too.
    EXPECT_FALSE(backlog.TakeRun(run, more));
    EXPECT_TRUE(backlog.Add(5, 1, LumoTimeStamp()));
}

TEST(EventBacklogTest, MemoryIsOneValuePerId)
{
    EventBacklog backlog;
    const QByteArray big(16 * 1024, 'x');
    for (int i = 0; i < 3000; ++i)
        backlog.Add(quint32(i % 3), big + QByteArray::number(i), LumoTimeStamp());
    EXPECT_EQ(backlog.Size(), 3);
    ParamChanges run;
    bool more = false;
    ASSERT_TRUE(backlog.TakeRun(run, more));
    ASSERT_EQ(run.size(), 3);
    EXPECT_EQ(run[0].id, 0u);
    EXPECT_EQ(run[0].value.toByteArray().mid(big.size()), QByteArray("2997"));
}

// A writer thread and a taker that only runs when woken: nothing is
// stranded (once every wake-up is handled nothing waits, and each id's
// last value was taken), and each id's values come in the order written.
TEST(EventBacklogTest, NoChangeIsStrandedBetweenThreads)
{
    EventBacklog backlog;
    std::atomic<int> wakes{0};
    std::atomic<bool> written{false};
    const int kIds = 4;
    const int kWrites = 20000;
    std::thread writer([&] {
        for (int i = 1; i <= kWrites; ++i)
            if (backlog.Add(quint32(i % kIds), i, LumoTimeStamp(), i % 7 ? ChangeKind::Folds : ChangeKind::NeverFolds))
                ++wakes;
        written = true;
    });
    WokenTaker taker;
    taker.Run(backlog, wakes, written);
    writer.join();
    EXPECT_EQ(backlog.Size(), 0) << "a change waits and nobody was woken for it";
    EXPECT_TRUE(taker.ordered);
    for (int id = 0; id < kIds; ++id)
        EXPECT_EQ(taker.last[quint32(id)], kWrites - (kWrites - id) % kIds) << id;
}

// A writer thread adds actions among settings faster than the taker
// takes them: every action is taken or counted as dropped, none twice and
// in the order written; each setting ends with its last value.
TEST(EventBacklogTest, EveryActionIsTakenOrCountedBetweenThreads)
{
    EventBacklog backlog;
    std::atomic<int> wakes{0};
    std::atomic<bool> written{false};
    const int kIds = 3;
    const int kWrites = 20000;
    std::thread writer([&] {
        for (int i = 1; i <= kWrites; ++i) {
            if (backlog.Add(kAct, i, LumoTimeStamp(), ChangeKind::Acts))
                ++wakes;
            if (backlog.Add(quint32(i % kIds), i, LumoTimeStamp()))
                ++wakes;
        }
        written = true;
    });
    int actions = 0;
    int dropped = 0;
    bool alone = true;
    WokenTaker taker;
    taker.Run(
        backlog, wakes, written,
        [&](const ParamChanges& run) {
            for (const ParamChange& change : run) {
                if (change.id == kAct) {
                    ++actions;
                    alone = alone && run.size() == 1;
                }
            }
        },
        [&] { dropped += backlog.TakeDropped(); });
    writer.join();
    dropped += backlog.TakeDropped();
    EXPECT_EQ(backlog.Size(), 0);
    EXPECT_TRUE(taker.ordered);
    EXPECT_TRUE(alone) << "an action came in a run with other changes";
    EXPECT_EQ(actions + dropped, kWrites) << actions << " taken, " << dropped << " dropped";
    EXPECT_EQ(taker.last[kAct], kWrites) << "the newest action is never the one dropped";
    for (int id = 0; id < kIds; ++id)
        EXPECT_EQ(taker.last[quint32(id)], kWrites - (kWrites - id) % kIds) << id;
}

} // namespace
