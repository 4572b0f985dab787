// A panel's "apply region" on a fresh converter of each ROI model, its
// config served as Portvane serves it: a selection (every item of the
// model's input selection, with each fixed aspect and fixed size), then the
// region the config showed before it, typed in an order at a pace. The
// coordinates equal to what the config still showed change nothing in the
// store, yet they are acknowledged after the selection, which may have
// moved the region they set: the converter ends where the same sets one by
// one, each left to settle, leave it, whatever the pace, and the config
// shows what the converter holds.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "changedelivery.h"
#include "paramlink/descriptortable.h"
#include "roiscaler/model/fields.h"
#include "tovikconfig/descriptors.h"
#include "wrapperrig.h"

using namespace roiscaler;

namespace {

const int kConfigId = 2;
// The status read, which the wrapper's poll sends every second.
const int kReadImmediate = 0x9E;
// The item of the input selection that frees the region, in every model.
const quint32 kFreeSelection = 1;

struct Set {
    Param param;
    quint32 value;
};

// A selection: the sets that make it, in order (an index before the mode
// that uses it).
typedef std::vector<Set> Selection;

// Every item of the input selection (separators are no selection); on the
// models that select by three parameters, each fixed aspect and fixed size
// under the mode that uses it.
std::vector<Selection> Selections(const RoiModel& model)
{
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(eConfigID_t(kConfigId));
    const auto items = [&](Param p) {
        std::vector<quint32> values;
        auto* d = dynamic_cast<EnumDescriptor*>(table->GetDescriptor(eParam_t(model.Id(p))));
        if (d)
            for (const EnumValueDescriptor& item : d->GetOrderedEnumValueDescriptors())
                if (item.name.find_first_not_of('-') != std::string::npos)
                    values.push_back(quint32(item.value));
        return values;
    };
    std::vector<Selection> selections;
    for (quint32 mode : items(Param::CfgInMode)) {
        if (model.HasProcessing() && mode == 2) {
            for (quint32 aspect : items(Param::CfgInFixedAspectMode))
                selections.push_back({{Param::CfgInFixedAspectMode, aspect}, {Param::CfgInMode, mode}});
        } else if (model.HasProcessing() && mode == 3) {
            for (quint32 size : items(Param::CfgInFixedSizeMode))
                selections.push_back({{Param::CfgInFixedSizeMode, size}, {Param::CfgInMode, mode}});
        } else {
            selections.push_back({{Param::CfgInMode, mode}});
        }
    }
    return selections;
}

const std::vector<std::vector<Param>> kOrders = {
    {Param::CfgInX, Param::CfgInY, Param::CfgInW, Param::CfgInH},
    {Param::CfgInH, Param::CfgInW, Param::CfgInY, Param::CfgInX},
    {Param::CfgInW, Param::CfgInX, Param::CfgInH, Param::CfgInY},
};

enum class Pace {
    // Each set once the one before has reached the converter and its
    // configuration timer has rewritten and reread it.
    OneByOne,
    // Every set as fast as the store acknowledges it: the panel's button.
    Burst,
    // The selection and the first coordinate at once, then each coordinate
    // once the one before has reached the converter: typed.
    Typed,
};

const char* PaceName(Pace pace)
{
    return pace == Pace::OneByOne ? "one by one" : pace == Pace::Burst ? "burst" : "typed";
}

// What the converter holds of the region, the selection and the fit, and
// what the config shows of them.
struct End {
    std::vector<int> memory;
    std::vector<int> shown;
};

std::string Text(const std::vector<int>& v)
{
    std::ostringstream out;
    for (int x : v)
        out << x << ' ';
    return out.str();
}

class ApplyRegion {
public:
    explicit ApplyRegion(int type) : _rig(type) {}

    bool Start() { return _rig.Start() && _rig.BindServed(kConfigId) && Settle(); }
    const RoiModel& Model() const { return _rig.Model(); }
    int Shown(Param p) { return _rig.ClientRead(_rig.Id(p)); }

    // The sets at the pace; false when one was refused or the wrapper did
    // not settle.
    bool Play(const std::vector<Set>& sets, size_t selectionSets, Pace pace)
    {
        for (size_t i = 0; i < sets.size(); ++i) {
            if (!_rig.ClientSet(_rig.Id(sets[i].param), sets[i].value))
                return false;
            const bool burst = pace == Pace::Burst || (pace == Pace::Typed && i < selectionSets);
            if (burst || i + 1 == sets.size())
                continue;
            if (!(pace == Pace::OneByOne ? Settle() : Applied()))
                return false;
        }
        return Settle();
    }

    uint64_t Mark() const { return _rig.Mark(); }
    // The commands the converter got after mark, but for the status polls.
    std::vector<int> SentSince(uint64_t mark) const
    {
        std::vector<int> codes;
        for (int code : WrapperRig::Codes(_rig.Since(mark)))
            if (code != kReadImmediate)
                codes.push_back(code);
        return codes;
    }

    End Now()
    {
        End end;
        for (int field : {RoiField::_inputHStartOffset, RoiField::_inputVStartOffset, RoiField::_inputActivePixels,
                          RoiField::_inputActiveLines, RoiField::_swStateSelect, RoiField::_outputHStartOffset,
                          RoiField::_outputVStartOffset, RoiField::_outputActivePixels, RoiField::_outputActiveLines})
            end.memory.push_back(_rig.MemoryField(field));
        for (Param p : {Param::CfgInX, Param::CfgInY, Param::CfgInW, Param::CfgInH, Param::CfgInMode,
                        Param::CfgOutX, Param::CfgOutY, Param::CfgOutW, Param::CfgOutH, Param::CfgOutMode})
            end.shown.push_back(Shown(p));
        return end;
    }

private:
    // Every set acknowledged so far has reached the wrapper, which applied
    // what waited.
    bool Applied()
    {
        if (_rig.Connection().WaitHeard(std::chrono::milliseconds(10000)) != 0)
            return false;
        return WaitFor([&] {
            return _rig.W().TakesChanges() && _rig.Connection().Delivery()->Waiting() == 0;
        });
    }
    // Applied, and the configuration timer's rewrite and reread done as
    // often as it is started again.
    bool Settle()
    {
        if (!Applied())
            return false;
        for (int round = 0; round < 8 && _rig.W().ConfigTimer()->isActive(); ++round) {
            _rig.W().ConfigTimer()->stop();
            _rig.W().UpdateConfig();
        }
        return !_rig.W().ConfigTimer()->isActive() && Applied();
    }

    WrapperRig _rig;
};

class RoiApplyRegion : public ::testing::TestWithParam<int> {};

TEST_P(RoiApplyRegion, TheConverterEndsWhereTheSetsOneByOneLeaveItWhateverThePace)
{
    std::vector<Selection> selections;
    {
        ApplyRegion probe(GetParam());
        ASSERT_TRUE(probe.Start());
        selections = Selections(probe.Model());
    }
    ASSERT_FALSE(selections.empty());
    for (const Selection& selection : selections) {
        for (const std::vector<Param>& order : kOrders) {
            std::ostringstream name;
            for (const Set& s : selection)
                name << ParamName(s.param) << ' ' << s.value << ", ";
            name << "then";
            for (Param p : order)
                name << ' ' << ParamName(p);
            SCOPED_TRACE(name.str());
            End want;
            for (Pace pace : {Pace::OneByOne, Pace::Burst, Pace::Typed}) {
                SCOPED_TRACE(PaceName(pace));
                ApplyRegion fresh(GetParam());
                ASSERT_TRUE(fresh.Start());
                // The region the config shows before the selection.
                const std::vector<int> shownBefore = {fresh.Shown(Param::CfgInX), fresh.Shown(Param::CfgInY),
                                                      fresh.Shown(Param::CfgInW), fresh.Shown(Param::CfgInH)};
                std::vector<Set> sets = selection;
                for (Param p : order)
                    sets.push_back({p, quint32(shownBefore[size_t(p) - size_t(Param::CfgInX)])});
                ASSERT_TRUE(fresh.Play(sets, selection.size(), pace));
                const End end = fresh.Now();
                const std::vector<int> region(end.memory.begin(), end.memory.begin() + 4);
                // The config shows the region the converter takes (under the
                // whole input's code, 0, the whole input whatever the region
                // it stores); a free selection holds the region typed from
                // its corner.
                if ((end.memory[4] & 0x0F) != 0) {
                    EXPECT_EQ(Text(region), Text({end.shown.begin(), end.shown.begin() + 4}));
                }
                if (selection.size() == 1 && selection.front().value == kFreeSelection && order == kOrders.front()) {
                    EXPECT_EQ(Text(region), Text(shownBefore)) << "the free selection's region";
                }
                if (pace == Pace::OneByOne) {
                    want = end;
                    continue;
                }
                EXPECT_EQ(Text(end.memory), Text(want.memory)) << "the converter";
                EXPECT_EQ(Text(end.shown), Text(want.shown)) << "the config";
            }
        }
    }
}

// The settings a panel shows set again as it shows them, at once, on a
// converter that holds them: heard, and nothing reaches the converter.
TEST_P(RoiApplyRegion, ASetOfWhatTheConverterHoldsSendsNothing)
{
    ApplyRegion fresh(GetParam());
    ASSERT_TRUE(fresh.Start());
    std::vector<Set> sets;
    for (Param p : {Param::CfgInMode, Param::CfgInX, Param::CfgInY, Param::CfgInW, Param::CfgInH, Param::CfgOutMode,
                    Param::GenHDelay})
        sets.push_back({p, quint32(fresh.Shown(p))});
    const End before = fresh.Now();
    const uint64_t mark = fresh.Mark();
    ASSERT_TRUE(fresh.Play(sets, sets.size(), Pace::Burst));
    EXPECT_EQ(Text(fresh.SentSince(mark)), "");
    EXPECT_EQ(Text(fresh.Now().memory), Text(before.memory));
}

INSTANTIATE_TEST_SUITE_P(Models, RoiApplyRegion, ::testing::ValuesIn(kScalerTypes),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(ModelName(info.param)); });

} // namespace
