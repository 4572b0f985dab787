// How client sets that wait for the main thread are applied changes
// nothing a client or the converter can see. Seeded random sequences of
// sets over every bound id of each model are applied once set by set, and
// once as the event backlog hands them over: each id's newest value
// between the writes that never fold, taken a run at a time (the main
// thread taking some while others still come), each run applied as the
// wrapper applies it (DecideRun: in memory, the converter getting the block
// once). Both end with the same block and the same published values. Beside
// short random sequences come the shapes of a control panel: long drags of
// one id, two ids set in turn, a selection changed in the middle of a drag.
// A sequence that differs is shown with the ids whose writes the fold left
// out and the runs. For each setting that never folds, a row shows a
// sequence its fold would change.
//
// The converter holds what it is sent, and after every set the wrapper's
// configuration timer and status poll run until they change nothing more,
// on both sides: how many rereads come between two sets is the poll's
// timing, not the fold's doing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "eventbacklog.h"
#include "paramlink/descriptortable.h"
#include "paramlink/valuekind.h"
#include "roiscaler/decisions/run.h"
#include "roiscaler/values/regiontext.h"
#include "rulestesting.h"

using namespace rulestesting;

namespace {

const int kSequencesPerModel = 3000;
// Of each control panel's shape.
const int kShapedPerModel = 400;
// Each model's sequences are played on both sides in this many cases, a
// sequence in every kShards-th: a case holds a loaded machine for seconds,
// not minutes (ASan's allocator makes each sequence costly).
const int kShards = 12;
// More rereads than a wrapper needs to settle after any set.
const int kSettleRounds = 8;

typedef std::mt19937 Random;

int Pick(Random& random, int count)
{
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

template <typename T>
const T& PickOf(Random& random, const std::vector<T>& values)
{
    return values[std::size_t(Pick(random, int(values.size())))];
}

QVariant Region(quint32 mode, quint32 x, quint32 y, quint32 w, quint32 h)
{
    return ScreenProxyText(ScreenProxyValues{mode, x, y, w, h, 1920, 1080});
}

std::vector<QVariant> Numbers(std::initializer_list<quint32> list)
{
    return std::vector<QVariant>(list.begin(), list.end());
}

// What a client writes to a parameter: a few values of its range and past
// it (a text that is no region, an empty colour), so that values come back
// within a sequence.
std::vector<QVariant> ValuesOf(const RoiModel& model, const Binding& row)
{
    switch (row.param) {
    case Param::CfgInMode:
        return model.oneIndexSelection ? Numbers({0, 1, 3, 4, 7, 9, 10, 13, 15}) : Numbers({0, 1, 2, 3, 4, 5});
    case Param::CfgInFixedAspectMode:
        return Numbers({0, 1, 2, 3, 4});
    case Param::CfgInFixedSizeMode:
    case Param::CfgOutMode:
        return Numbers({0, 1, 2, 3, 4, 5});
    case Param::CfgInX:
    case Param::CfgInY:
    case Param::CfgOutX:
    case Param::CfgOutY:
        return Numbers({0, 100, 440, 1000, 1700, 2100});
    case Param::CfgInW:
    case Param::CfgInH:
    case Param::CfgOutW:
    case Param::CfgOutH:
        return Numbers({4, 320, 720, 1280, 1920, 2500});
    case Param::OutRoiFormat:
        return Numbers({0, 1, 2, 5, 8, 13, 15, 16});
    case Param::GenHDelay:
        return Numbers({0, 100, 863, 1500, 2199, 2300});
    case Param::GenVDelay:
        return Numbers({0, 10, 20, 50, 99, 120});
    case Param::InScreenProxy:
    case Param::OutScreenProxy:
        return {Region(1, 0, 0, 720, 480), Region(1, 100, 50, 1280, 720), Region(4, 1800, 1000, 400, 300),
                Region(1, 0, 0, 1920, 1080), QString("{}")};
    case Param::BackgroundColor:
        return {QString("#FFFFFF"), QString("#000000"), QString("#FF0000"), QString("#123456"), QString()};
    case Param::ModuleName:
        return {QString("a"), QString("studio"), QString("Scaler 2")};
    default:
        break;
    }
    switch (row.kind) {
    case Kind::B:
        return {false, true};
    case Kind::S:
        return {QString(), QString("x")};
    case Kind::U:
        break;
    }
    return Numbers({0, 1, 2, 3, 4});
}

// A client's set of an id.
struct Set {
    quint32 id;
    QVariant value;
};

// What the main thread takes at once.
typedef std::vector<Set> Run;

// What a client can write: each bound id of the model with its values and
// the kind the backlog takes its writes as.
struct Target {
    quint32 id;
    Param param;
    const char* name;
    std::vector<QVariant> values;
    ChangeKind kind;
    // The row has a setter; a set of another id only rereads.
    bool sets;
};

// The model's targets, their writes of the kinds given (the others fold).
std::vector<Target> TargetsOf(const RoiModel& model, const QHash<quint32, ChangeKind>& kinds)
{
    std::vector<Target> targets;
    for (std::size_t i = 0; i < Bindings().size; ++i) {
        const Binding& row = Bindings().data[i];
        if (!model.Has(row.param))
            continue;
        const quint32 id = model.Id(row.param);
        targets.push_back(Target{id, row.param, ParamName(row.param), ValuesOf(model, row),
                                 kinds.value(id, ChangeKind::Folds), row.set != nullptr});
    }
    return targets;
}

// The kinds where every setting folds and only the actions act: the fold
// before any setting was kept.
QHash<quint32, ChangeKind> OnlyActions(const RoiModel& model)
{
    QHash<quint32, ChangeKind> kinds = ChangeKinds(model);
    for (auto it = kinds.begin(); it != kinds.end();)
        it = it.value() == ChangeKind::Acts ? std::next(it) : kinds.erase(it);
    return kinds;
}

ChangeKind KindOf(const std::vector<Target>& targets, quint32 id)
{
    for (const Target& t : targets)
        if (t.id == id)
            return t.kind;
    return ChangeKind::Folds;
}

std::string NameOf(const std::vector<Target>& targets, quint32 id)
{
    for (const Target& t : targets)
        if (t.id == id)
            return t.name;
    return std::to_string(id);
}

// A wrapper on a converter that holds what it is sent: each set is the
// wrapper's dispatch with its effects taken, then the converter left alone
// until its rereads change nothing more.
struct Wrapper {
    RoiContext context;
    Converter converter;
    RoiScene scene;
    // Times the rereads still changed something after kSettleRounds.
    int unsettled = 0;

    Wrapper(const RoiContext& c, const RoiScene& started) : context(c), scene(started)
    {
        converter.logged = false;
        converter.memory = scene.block;
        Settle();
    }
    void Apply(const Set& set)
    {
        scene = converter.Take(context, Dispatch(context, std::move(scene), set.id, set.value));
        Settle();
    }
    // A run as the wrapper applies it: an action or one setting as Apply,
    // more settings in memory and the converter's block once.
    void Apply(const Run& run)
    {
        ParamChanges changes;
        for (const Set& set : run)
            changes.push_back(ParamChange{set.id, set.value, LumoTimeStamp()});
        const HeldConverter held{*converter.memory, true};
        scene = converter.Take(context, DecideRun(context, std::move(scene), held, changes));
        Settle();
    }
    // The configuration timer's rewrite and reread, with the status poll,
    // again until they change nothing more.
    void Settle()
    {
        for (int i = 0; i < kSettleRounds; ++i) {
            const BlockImage block = scene.block;
            const ParamValues values = scene.values;
            scene = converter.TimerExpires(context, std::move(scene));
            if (scene.block == block && scene.values == values)
                return;
        }
        ++unsettled;
    }
};

// The converters the sequences run on: an input of 1920 x 1080 and one of
// 1280 x 720, both with a reference; one without a reference.
std::vector<Status> Statuses()
{
    Status hd = Typical();
    Status small = Typical();
    small.Measured(1280, 720).SetTo(1280, 720);
    Status unreferenced = Typical();
    unreferenced.Set({{42, 0x00}});
    return {hd, small, unreferenced};
}

struct Sequence {
    // Applied set by set on both sides first: a start other than a new
    // wrapper's.
    std::vector<Set> before;
    std::vector<Set> sets;
    // After each set, how many changes the main thread takes.
    std::vector<int> takes;
};

std::vector<const Target*> Setters(const std::vector<Target>& targets)
{
    std::vector<const Target*> setters;
    for (const Target& t : targets)
        if (t.sets)
            setters.push_back(&t);
    return setters;
}

// Mostly an id with a setter.
const Target& PickTarget(Random& random, const std::vector<Target>& targets)
{
    return Pick(random, 5) ? *PickOf(random, Setters(targets)) : PickOf(random, targets);
}

Set RandomSet(Random& random, const Target& t)
{
    return Set{t.id, PickOf(random, t.values)};
}

// A start other than a new wrapper's: a few sets.
std::vector<Set> Before(Random& random, const std::vector<Target>& targets)
{
    std::vector<Set> sets;
    const int count = Pick(random, 4);
    for (int i = 0; i < count; ++i)
        sets.push_back(RandomSet(random, PickTarget(random, targets)));
    return sets;
}

Sequence RandomSequence(Random& random, const std::vector<Target>& targets)
{
    Sequence s;
    s.before = Before(random, targets);
    // A few ids, each written more than once most of the time.
    std::vector<const Target*> ids;
    const int idCount = 1 + Pick(random, 4);
    for (int i = 0; i < idCount; ++i)
        ids.push_back(&PickTarget(random, targets));
    const int length = 2 + Pick(random, 9);
    for (int i = 0; i < length; ++i) {
        s.sets.push_back(RandomSet(random, *PickOf(random, ids)));
        s.takes.push_back(Pick(random, 4) == 0 ? 1 + Pick(random, 2) : 0);
    }
    return s;
}

// The next value of a drag: a number a little way from the last within the
// range of the parameter's values (a slider); another value picked (a
// choice toggled).
QVariant DragStep(Random& random, const Target& t, const QVariant& last)
{
    if (t.values.size() < 6 || t.values.front().type() != QVariant::UInt)
        return PickOf(random, t.values);
    quint32 top = 0;
    for (const QVariant& v : t.values)
        top = std::max(top, v.toUInt());
    const int next = int(last.toUInt()) + Pick(random, 129) - 64;
    return quint32(std::clamp(next, 0, int(top)));
}

// The sets of a drag come faster than the converter takes them: now and
// then the main thread takes a run meanwhile.
int DragTakes(Random& random)
{
    return Pick(random, 6) == 0 ? 1 : 0;
}

// One id set 10 to 40 times in a row.
Sequence Drag(Random& random, const std::vector<Target>& targets)
{
    const Target& t = *PickOf(random, Setters(targets));
    Sequence s;
    s.before = Before(random, targets);
    QVariant value = PickOf(random, t.values);
    const int length = 10 + Pick(random, 31);
    for (int i = 0; i < length; ++i) {
        value = DragStep(random, t, value);
        s.sets.push_back(Set{t.id, value});
        s.takes.push_back(DragTakes(random));
    }
    return s;
}

// Two ids set in turn (a region's corner dragged, two choices toggled).
Sequence Alternating(Random& random, const std::vector<Target>& targets)
{
    const std::vector<const Target*> setters = Setters(targets);
    const Target* pair[2] = {PickOf(random, setters), PickOf(random, setters)};
    while (pair[1] == pair[0])
        pair[1] = PickOf(random, setters);
    Sequence s;
    s.before = Before(random, targets);
    QVariant values[2] = {PickOf(random, pair[0]->values), PickOf(random, pair[1]->values)};
    const int length = 10 + Pick(random, 31);
    for (int i = 0; i < length; ++i) {
        values[i % 2] = DragStep(random, *pair[i % 2], values[i % 2]);
        s.sets.push_back(Set{pair[i % 2]->id, values[i % 2]});
        s.takes.push_back(DragTakes(random));
    }
    return s;
}

// A drag with the region's selection, its fixed aspect or size, the fit or
// the output format chosen somewhere in its middle.
Sequence SelectionMidDrag(Random& random, const std::vector<Target>& targets)
{
    std::vector<const Target*> selections;
    for (const Target& t : targets)
        if (t.param == Param::CfgInMode || t.param == Param::CfgInFixedAspectMode
            || t.param == Param::CfgInFixedSizeMode || t.param == Param::CfgOutMode
            || t.param == Param::OutRoiFormat)
            selections.push_back(&t);
    Sequence s = Drag(random, targets);
    const std::size_t at = 1 + std::size_t(Pick(random, int(s.sets.size()) - 1));
    s.sets.insert(s.sets.begin() + std::ptrdiff_t(at), RandomSet(random, *PickOf(random, selections)));
    s.takes.insert(s.takes.begin() + std::ptrdiff_t(at), DragTakes(random));
    return s;
}

// The sets as the backlog hands them over, run by run: added in order, the
// main thread taking some runs after the sets that say so, then the rest.
std::vector<Run> HandedOver(const Sequence& s, const std::vector<Target>& targets)
{
    EventBacklog backlog;
    std::vector<Run> runs;
    auto take = [&](int count) {
        ParamChanges taken;
        bool more = true;
        for (int i = 0; (count < 0 || i < count) && more && backlog.TakeRun(taken, more); ++i) {
            runs.emplace_back();
            for (const ParamChange& change : taken)
                runs.back().push_back(Set{change.id, change.value});
        }
    };
    for (std::size_t i = 0; i < s.sets.size(); ++i) {
        backlog.Add(s.sets[i].id, s.sets[i].value, LumoTimeStamp(), KindOf(targets, s.sets[i].id));
        take(s.takes[i]);
    }
    take(-1);
    return runs;
}

// Every set of the runs, in order.
std::vector<Set> Flat(const std::vector<Run>& runs)
{
    std::vector<Set> sets;
    for (const Run& run : runs)
        sets.insert(sets.end(), run.begin(), run.end());
    return sets;
}

std::string Describe(const std::vector<Set>& sets, const std::vector<Target>& targets)
{
    std::ostringstream text;
    for (const Set& set : sets)
        text << NameOf(targets, set.id) << '=' << set.value.toString().toStdString() << ' ';
    return text.str();
}

std::string Describe(const std::vector<Run>& runs, const std::vector<Target>& targets)
{
    std::string text;
    for (const Run& run : runs)
        text += "[ " + Describe(run, targets) + "] ";
    return text;
}

// What a client reads of each bound id: the value published, or the
// table's default where none was.
class Readings {
public:
    explicit Readings(const RoiModel& model) : _table(eConfigID_t(80 + model.moduleType))
    {
        tovikconfig::TovikConfig::AddParamDescriptors(&_table, model.modelNumber);
        for (std::size_t i = 0; i < Bindings().size; ++i) {
            const Binding& row = Bindings().data[i];
            if (!model.Has(row.param))
                continue;
            const quint32 id = model.Id(row.param);
            const DescriptorKindInfo info = ResolveDescriptorKind(_table.GetDescriptor(eParam_t(id)));
            _kinds.insert(id, row.kind);
            _defaults.insert(id, row.kind == Kind::S ? QVariant(QString::fromStdString(info.stringDefault))
                                                     : QVariant(quint32(info.integerDefault)));
        }
    }

    // The ids a client reads differently, with both readings.
    std::string Differences(const ParamValues& a, const ParamValues& b, const std::vector<Target>& targets) const
    {
        std::ostringstream text;
        for (auto it = _kinds.begin(); it != _kinds.end(); ++it) {
            const QString x = Reading(a, it.key(), it.value());
            const QString y = Reading(b, it.key(), it.value());
            if (x != y)
                text << NameOf(targets, it.key()) << ": " << x.toStdString() << " / " << y.toStdString() << "; ";
        }
        return text.str();
    }

private:
    QString Reading(const ParamValues& values, quint32 id, Kind kind) const
    {
        const QVariant value = values.contains(id) ? values.value(id) : _defaults.value(id);
        switch (kind) {
        case Kind::U:
            return QString::number(value.toUInt());
        case Kind::B:
            return QString::number(value.toBool() ? 1 : 0);
        case Kind::S:
            break;
        }
        return '"' + value.toString() + '"';
    }

    DescriptorTable _table;
    QHash<quint32, Kind> _kinds;
    QHash<quint32, QVariant> _defaults;
};

// The block's fields that differ, by number (model/fields.h).
std::string BlockDifferences(const BlockImage& a, const BlockImage& b)
{
    std::ostringstream text;
    for (int f = 0; f < RoiField::kCount; ++f)
        if (a[f] != b[f])
            text << "field " << f << ": " << a[f] << " / " << b[f] << "; ";
    return text.str();
}

// The ids some of whose writes the fold left out.
std::string FoldedIds(const std::vector<Set>& sets, const std::vector<Set>& handed,
                      const std::vector<Target>& targets)
{
    std::string text;
    for (const Target& t : targets) {
        const auto count = [&t](const std::vector<Set>& list) {
            return std::count_if(list.begin(), list.end(), [&t](const Set& s) { return s.id == t.id; });
        };
        if (count(handed) < count(sets))
            text += std::string(t.name) + " ";
    }
    return text;
}

// One sequence on both sides, the targets' kinds taken by the backlog;
// empty when both end alike, else what differs. unsettled counts the sides
// whose rereads never stopped changing something.
std::string Differs(const RoiModel& model, const Status& status, const Sequence& s,
                    const std::vector<Target>& targets, const Readings& readings, int& unsettled)
{
    const RoiContext c = Linked(model, status);
    Wrapper unfolded(c, Started(c, NewScene(model)));
    for (const Set& set : s.before)
        unfolded.Apply(set);
    Wrapper fold = unfolded;
    for (const Set& set : s.sets)
        unfolded.Apply(set);
    const std::vector<Run> runs = HandedOver(s, targets);
    for (const Run& run : runs)
        fold.Apply(run);
    unsettled = unfolded.unsettled + fold.unsettled;

    const std::string values = readings.Differences(unfolded.scene.values, fold.scene.values, targets);
    if (values.empty() && unfolded.scene.block == fold.scene.block)
        return std::string();
    return "folding " + FoldedIds(s.sets, Flat(runs), targets) + "changed "
           + BlockDifferences(unfolded.scene.block, fold.scene.block) + values + "\n  after "
           + Describe(s.before, targets) + "\n  sets " + Describe(s.sets, targets) + "\n  handed over "
           + Describe(runs, targets);
}

std::string Differs(const RoiModel& model, const Status& status, const Sequence& s,
                    const std::vector<Target>& targets, const Readings& readings)
{
    int unsettled = 0;
    return Differs(model, status, s, targets, readings, unsettled);
}

std::string ModelName(const ::testing::TestParamInfo<const RoiModel*>& info)
{
    return info.param->name;
}

class FoldTest : public ::testing::TestWithParam<const RoiModel*> {};

// A model and the shard of its sequences a case plays.
typedef std::tuple<const RoiModel*, int> Shard;

std::string ShardName(const ::testing::TestParamInfo<Shard>& info)
{
    return std::string(std::get<0>(info.param)->name) + "_" + std::to_string(std::get<1>(info.param) + 1) + "of" +
           std::to_string(kShards);
}

class FoldShardTest : public ::testing::TestWithParam<Shard> {
protected:
    const RoiModel& model() const { return *std::get<0>(GetParam()); }
    int shard() const { return std::get<1>(GetParam()); }
};

// Sequences of one shape on a model: how many differed (the first few
// shown) or left the converter unsettled, of those the shard played; and
// of all of them, how many lost writes to the fold, were handed over in a
// run of more than one set, and in fewer runs than sets (the converter got
// fewer blocks).
struct Tally {
    int differing = 0;
    int unsettled = 0;
    int folded = 0;
    int batched = 0;
    int fewerRuns = 0;
};

// Every sequence is made (the seed gives the same ones to every shard), and
// played on both sides only in its shard's case.
Tally Check(const RoiModel& model, int shard, const char* shape,
            Sequence (*make)(Random&, const std::vector<Target>&), int count, unsigned seed)
{
    const std::vector<Target> targets = TargetsOf(model, ChangeKinds(model));
    const std::vector<Status> statuses = Statuses();
    const Readings readings(model);
    Random random(seed + unsigned(model.moduleType));
    Tally tally;
    for (int n = 0; n < count; ++n) {
        const Status& status = statuses[std::size_t(Pick(random, int(statuses.size())))];
        const Sequence s = make(random, targets);
        const std::vector<Run> runs = HandedOver(s, targets);
        tally.folded += Flat(runs).size() < s.sets.size() ? 1 : 0;
        tally.batched += std::any_of(runs.begin(), runs.end(), [](const Run& r) { return r.size() > 1; }) ? 1 : 0;
        tally.fewerRuns += runs.size() < s.sets.size() ? 1 : 0;
        if (n % kShards != shard)
            continue;
        int sides = 0;
        const std::string difference = Differs(model, status, s, targets, readings, sides);
        tally.unsettled += sides;
        if (difference.empty())
            continue;
        if (++tally.differing <= 5)
            ADD_FAILURE() << shape << " " << n << " on " << model.name << ": " << difference;
    }
    EXPECT_EQ(tally.differing, 0) << "of " << count << " sequences, shard " << shard + 1;
    EXPECT_EQ(tally.unsettled, 0) << "rereads that never stopped changing the converter";
    return tally;
}

TEST_P(FoldShardTest, AFoldEndsAsTheSetsOneByOne)
{
    const Tally tally = Check(model(), shard(), "sequence", RandomSequence, kSequencesPerModel, 0x5EED0000u);
    // The sequences fold: many of them lose some writes to the fold.
    EXPECT_GT(tally.folded, kSequencesPerModel / 3);
    EXPECT_GT(tally.batched, kSequencesPerModel / 3);
}

// A control panel's gestures: every set of a drag, of two ids in turn or
// of a selection chosen mid-drag is applied, in order, in fewer runs than
// sets.
TEST_P(FoldShardTest, APanelsGesturesEndAsTheSetsOneByOne)
{
    const struct {
        const char* name;
        Sequence (*make)(Random&, const std::vector<Target>&);
    } shapes[] = {{"drag", Drag}, {"alternating", Alternating}, {"selection mid-drag", SelectionMidDrag}};
    unsigned seed = 0xD4A60000u;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Tally tally = Check(model(), shard(), shape.name, shape.make, kShapedPerModel, seed += 0x100u);
        EXPECT_GT(tally.fewerRuns, kShapedPerModel * 9 / 10);
        EXPECT_GT(tally.batched, kShapedPerModel / 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, FoldShardTest,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::Range(0, kShards)), ShardName);

// A sequence whose fold changes the ending at the old code, where every
// setting folded: one parameter is written more than once, and the fold
// leaves out its writes only. Each setting that never folds has one for
// every model that has it (models: empty for all of them).
struct Caught {
    const char* why;
    Param param;
    std::vector<const RoiModel*> models;
    // Into Statuses().
    int status;
    std::vector<std::pair<Param, QVariant>> before;
    std::vector<std::pair<Param, QVariant>> sets;
};

const QVariant kNoRegion = QString("{}");

// clang-format off
const Caught kCaught[] = {
    {"a selection refits the region it finds", Param::CfgInMode, {&M, &P}, 0, {},
     {{Param::CfgInMode, 3u}, {Param::CfgInMode, 2u}}},
    {"a selection refits the region it finds", Param::CfgInMode, {&Q}, 1, {},
     {{Param::CfgInMode, 3u}, {Param::CfgInMode, 2u}}},
    {"a selection refits the region it finds", Param::CfgInMode, {&H}, 0, {},
     {{Param::CfgInMode, 9u}, {Param::CfgInMode, 7u}}},
    {"an aspect past the list changes nothing", Param::CfgInFixedAspectMode, {}, 0, {{Param::CfgInMode, 2u}},
     {{Param::CfgInFixedAspectMode, 1u}, {Param::CfgInFixedAspectMode, 4u}}},
    {"a size refits the region it finds", Param::CfgInFixedSizeMode, {}, 0, {{Param::CfgInMode, 3u}},
     {{Param::CfgInFixedSizeMode, 4u}, {Param::CfgInFixedSizeMode, 0u}}},
    {"a fit refits the regions it finds", Param::CfgOutMode, {}, 0, {},
     {{Param::CfgOutMode, 4u}, {Param::CfgOutMode, 0u}}},
    {"an offset is clamped to the region it finds", Param::CfgInX, {}, 0, {},
     {{Param::CfgInX, 440u}, {Param::CfgInX, 100u}}},
    {"an offset is clamped to the region it finds", Param::CfgInY, {}, 0, {},
     {{Param::CfgInY, 1000u}, {Param::CfgInY, 440u}}},
    {"a side is clamped to the region it finds", Param::CfgInW, {}, 1, {},
     {{Param::CfgInW, 1280u}, {Param::CfgInW, 720u}}},
    {"a side is clamped to the region it finds", Param::CfgInH, {}, 1, {},
     {{Param::CfgInH, 1280u}, {Param::CfgInH, 720u}}},
    {"an offset is clamped to the window it finds", Param::CfgOutX, {}, 0, {{Param::CfgOutMode, 4u}},
     {{Param::CfgOutX, 1700u}, {Param::CfgOutW, 1920u}, {Param::CfgOutX, 440u}}},
    {"an offset is clamped to the window it finds", Param::CfgOutY, {}, 0, {{Param::CfgOutMode, 4u}},
     {{Param::CfgOutY, 1000u}, {Param::CfgOutH, 1080u}, {Param::CfgOutY, 100u}}},
    {"a side is clamped to the window it finds", Param::CfgOutW, {}, 0, {{Param::CfgOutMode, 4u}},
     {{Param::CfgOutW, 1280u}, {Param::CfgOutX, 2100u}, {Param::CfgOutW, 4u}}},
    {"a side is clamped to the window it finds", Param::CfgOutH, {}, 0, {{Param::CfgOutMode, 4u}},
     {{Param::CfgOutH, 720u}, {Param::CfgOutY, 2100u}, {Param::CfgOutH, 4u}}},
    {"a text that is no region changes nothing", Param::InScreenProxy, {}, 0, {{Param::CfgOutMode, 3u}},
     {{Param::InScreenProxy, Region(1, 100, 50, 1280, 720)}, {Param::InScreenProxy, kNoRegion}}},
    {"a text that is no region changes nothing", Param::OutScreenProxy, {}, 0, {{Param::CfgOutMode, 4u}},
     {{Param::OutScreenProxy, Region(1, 0, 0, 720, 480)}, {Param::OutScreenProxy, kNoRegion}}},
    {"a format past the table changes nothing", Param::OutRoiFormat, {}, 0, {},
     {{Param::OutRoiFormat, 13u}, {Param::OutRoiFormat, 16u}}},
    {"a rotation past the list changes nothing", Param::CfgOutRotation, {}, 0, {},
     {{Param::CfgOutRotation, 1u}, {Param::CfgOutRotation, 4u}}},
    {"turning a flip off applies the frame delay it finds", Param::OutHorizFlipCk, {}, 0, {},
     {{Param::OutVertFlipCk, true}, {Param::OutFrameDelayCk, true}, {Param::OutHorizFlipCk, false},
      {Param::OutHorizFlipCk, true}}},
    {"turning a flip off applies the frame delay it finds", Param::OutVertFlipCk, {}, 0, {{Param::OutVertFlipCk, true}},
     {{Param::OutFrameDelayCk, true}, {Param::OutVertFlipCk, false}, {Param::OutVertFlipCk, true}}},
    {"no audio input adds its bit to the choice it finds", Param::AudInSelect, {}, 0, {},
     {{Param::AudInSelect, 2u}, {Param::AudInSelect, 3u}}},
    {"an empty colour changes nothing", Param::BackgroundColor, {}, 0, {},
     {{Param::BackgroundColor, QString("#123456")}, {Param::BackgroundColor, QString()}}},
};
// clang-format on

bool AppliesTo(const Caught& row, const RoiModel& model)
{
    return model.Has(row.param)
           && (row.models.empty() || std::find(row.models.begin(), row.models.end(), &model) != row.models.end());
}

std::vector<Set> SetsOf(const RoiModel& model, const std::vector<std::pair<Param, QVariant>>& sets)
{
    std::vector<Set> list;
    for (const auto& set : sets)
        list.push_back(Set{model.Id(set.first), set.second});
    return list;
}

// Each row's fold changes the ending where every setting folds, and the
// writes it leaves out are its parameter's alone; with the settings that
// never fold as their rows say, it ends as the sets one by one. The rows
// are the reasons: a setting never folds only where a row shows why.
TEST_P(FoldTest, EachSettingThatNeverFoldsHasASequenceItsFoldWouldChange)
{
    const RoiModel& model = *GetParam();
    const std::vector<Status> statuses = Statuses();
    const Readings readings(model);
    const std::vector<Target> old = TargetsOf(model, OnlyActions(model));
    const std::vector<Target> targets = TargetsOf(model, ChangeKinds(model));
    std::set<std::string> shown;
    for (const Caught& row : kCaught) {
        if (!AppliesTo(row, model))
            continue;
        SCOPED_TRACE(std::string(ParamName(row.param)) + ": " + row.why);
        shown.insert(ParamName(row.param));
        Sequence s;
        s.before = SetsOf(model, row.before);
        s.sets = SetsOf(model, row.sets);
        s.takes.assign(s.sets.size(), 0);
        const Status& status = statuses[std::size_t(row.status)];
        const std::string atOldCode = Differs(model, status, s, old, readings);
        EXPECT_NE(atOldCode, "") << "the fold changes nothing";
        EXPECT_EQ(FoldedIds(s.sets, Flat(HandedOver(s, old)), old), std::string(ParamName(row.param)) + " ");
        EXPECT_EQ(Differs(model, status, s, targets, readings), "");
    }
    std::set<std::string> declared;
    const QHash<quint32, ChangeKind> kinds = ChangeKinds(model);
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        if (it.value() == ChangeKind::NeverFolds)
            declared.insert(ParamName(model.ParamOf(it.key())));
    EXPECT_EQ(shown, declared);
}

INSTANTIATE_TEST_SUITE_P(Models, FoldTest, ::testing::ValuesIn(kModels), ModelName);

} // namespace
