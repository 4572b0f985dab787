// A run of clients' changes applied as one (DecideRun), on byte images:
// what reaches the converter and in which order, the block it carries, and
// what follows the run. That the scene ends as the changes one by one
// would leave it is roiscaler_fold_tests' part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rulestesting.h"

using namespace rulestesting;

namespace {

using F = RoiField;

struct C {
    Param param;
    QVariant value;
};

ParamChanges RunOf(const RoiModel& model, const std::vector<C>& changes)
{
    ParamChanges run;
    for (const C& c : changes)
        run.push_back(ParamChange{model.Id(c.param), c.value, LumoTimeStamp()});
    return run;
}

// The same, each a client's set of the value its config showed.
ParamChanges RepeatsOf(const RoiModel& model, const std::vector<C>& changes)
{
    ParamChanges run = RunOf(model, changes);
    for (ParamChange& change : run)
        change.repeats = true;
    return run;
}

const QVariant kRegion = QString(R"({"x":"100","y":"50","w":"640","h":"360"})");

// A scene with a free selection and a variable output window, read back.
RoiScene FreeScene(const RoiContext& c)
{
    Converter converter;
    RoiScene scene = Started(c, NewScene(c.model));
    scene = converter.Take(c, Dispatch(c, std::move(scene), c.model.Id(Param::CfgInMode), 1u));
    return converter.Take(c, Dispatch(c, std::move(scene), c.model.Id(Param::CfgOutMode), 4u));
}

TEST(RoiRun, OneChangeIsItsDispatch)
{
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    const RoiScene scene = FreeScene(c);
    for (const C& change : std::vector<C>{{Param::CfgInX, 300u}, {Param::GenHDelay, 40u}, {Param::InScreenProxy, kRegion},
                                          {Param::RoiAction, 2u}}) {
        SCOPED_TRACE(ParamName(change.param));
        const RoiOutcome run = DecideRun(c, scene, HeldConverter{scene.block, true}, RunOf(M, {change}));
        const RoiOutcome one = Dispatch(c, scene, M.Id(change.param), change.value);
        EXPECT_EQ(Actions(run), Actions(one));
        EXPECT_TRUE(run.scene.block == one.scene.block);
        EXPECT_EQ(run.scene.values, one.scene.values);
    }
}

// What the converter gets once, in order, for runs of several changes;
// the block written is the one the run left.
TEST(RoiRun, TheConverterGetsTheBlockOnceAndThenWhatTheLastChangeAsks)
{
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    const RoiScene scene = FreeScene(c);
    const struct {
        const char* name;
        std::vector<C> changes;
        // Effects as letters (rulestesting.h).
        std::string actions;
    } cases[] = {
        {"a drag: the block streamed and written, the timer, the reread",
         {{Param::CfgInX, 100u}, {Param::CfgInX, 200u}, {Param::CfgInX, 300u}}, "SWTR"},
        {"settings of two kinds", {{Param::GenHDelay, 40u}, {Param::CfgInY, 20u}, {Param::GenVDelay, 7u}}, "SWTR"},
        // The text streams only: what was written before goes first.
        {"a region text last: the values published, no reread",
         {{Param::CfgInX, 100u}, {Param::InScreenProxy, kRegion}}, "WSTP"},
        {"the module name first", {{Param::ModuleName, QString("studio")}, {Param::GenHDelay, 40u}}, "NSWTR"},
        {"an id the model lacks last: only the reread follows",
         {{Param::CfgInX, 100u}, {Param::FpgaVersion, QString("x")}}, "SWR"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ParamChanges run = RunOf(M, k.changes);
        const RoiOutcome o = DecideRun(c, scene, HeldConverter{scene.block, true}, run);
        std::string actions;
        for (const RoiEffect& e : o.effects)
            if (!std::holds_alternative<effect::Debug>(e) && !std::holds_alternative<effect::DebugNamed>(e))
                actions += Letter(e);
        EXPECT_EQ(actions, k.actions);
        EXPECT_FALSE(o.next.has_value());
        EXPECT_EQ(Writes(o).size(), 1u);
    }
}

// The block written is the one the run left: a drag's last offset, both
// delays of two settings of two kinds.
TEST(RoiRun, TheBlockWrittenHoldsTheWholeRun)
{
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    const RoiScene scene = FreeScene(c);
    const RoiOutcome o = DecideRun(c, scene, HeldConverter{scene.block, true},
                                  RunOf(M, {{Param::CfgInX, 100u}, {Param::GenHDelay, 40u}, {Param::CfgInX, 300u},
                                            {Param::GenVDelay, 7u}}));
    const std::vector<BlockImage> writes = Writes(o);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][F::_inputHStartOffset], 300);
    EXPECT_EQ(writes[0][F::_horizontalDelay], 40);
    EXPECT_EQ(writes[0][F::_verticalDelay], 7);
    EXPECT_TRUE(writes[0] == o.scene.block);
}

// A client's set of the value its config showed is passed over where the
// scene shows that value when its turn comes, and applied where a change
// before it moved it: a panel's "apply region" after a selection that
// brought back the region the converter stored.
TEST(RoiRun, ARepeatIsAppliedOnlyWhereTheValueShownMoved)
{
    const Status status = Typical();
    for (const RoiModel* model : kModels) {
        SCOPED_TRACE(model->name);
        const RoiContext c = Linked(*model, status);
        Converter converter;
        const RoiScene fresh = Started(c, NewScene(*model));
        const HeldConverter held{fresh.block, true};
        const auto shown = [&](const RoiScene& s, Param p) { return s.values.value(model->Id(p)).toUInt(); };
        ASSERT_EQ(shown(fresh, Param::CfgInX), 0u);
        ASSERT_NE(fresh.block[F::_inputHStartOffset], 0) << "the converter stores a region of its own";

        // Alone, or beside each other: nothing to do, nothing sent.
        for (const ParamChanges& run : {RepeatsOf(*model, {{Param::CfgInX, 0u}}),
                                        RepeatsOf(*model, {{Param::CfgInX, 0u}, {Param::CfgOutMode, 0u},
                                                           {Param::GenHDelay, shown(fresh, Param::GenHDelay)}})}) {
            const RoiOutcome o = DecideRun(c, fresh, held, run);
            EXPECT_EQ(Actions(o), "");
            EXPECT_TRUE(o.scene.block == fresh.block);
        }

        // After the free selection, which brought the stored region back.
        ParamChanges apply = RunOf(*model, {{Param::CfgInMode, 1u}});
        apply += RepeatsOf(*model, {{Param::CfgInX, 0u}, {Param::CfgInY, 0u}, {Param::CfgInW, 1920u},
                                    {Param::CfgInH, 1080u}});
        const RoiScene applied = converter.Take(c, DecideRun(c, fresh, held, apply));
        EXPECT_EQ(applied.block[F::_inputHStartOffset], 0);
        EXPECT_EQ(applied.block[F::_inputVStartOffset], 0);
        EXPECT_EQ(applied.block[F::_inputActivePixels], 1920);
        EXPECT_EQ(applied.block[F::_inputActiveLines], 1080);
        EXPECT_EQ(Writes(DecideRun(c, fresh, held, apply)).size(), 1u);
    }
}

// An action in a run is carried out where it stands: the settings before
// it are applied before it, those after it after it (the backlog hands an
// action over on its own; a run that holds one still keeps its order).
TEST(RoiRun, ChangesApplyInOrder)
{
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    const RoiScene scene = FreeScene(c);
    const RoiOutcome centred = DecideRun(c, scene, HeldConverter{scene.block, true},
                                        RunOf(M, {{Param::CfgInW, 640u}, {Param::RoiAction, 2u}}));
    EXPECT_EQ(centred.scene.block[F::_inputHStartOffset], (1920 - 640) / 2);
    const RoiOutcome moved = DecideRun(c, scene, HeldConverter{scene.block, true},
                                      RunOf(M, {{Param::CfgInW, 640u}, {Param::RoiAction, 2u}, {Param::CfgInX, 8u}}));
    EXPECT_EQ(moved.scene.block[F::_inputHStartOffset], 8);
}

// The debug lines a run gives are its changes' own, once each; the reads
// it replays in memory add none (the converter's read after the run gives
// its own): no module name of the Hestra for a drag, no "Revert to auto
// mode" for each reread replayed while the input departs from the set
// format, the Quastel's refit lines once per selection changed.
TEST(RoiRun, ItsDebugLinesAreItsChangesOwn)
{
    Status departed{{42, 0x80}, {43, 0x80}};
    departed.Measured(1280, 720).SetTo(1920, 1080);
    const Status typical = Typical();
    const struct {
        const char* name;
        const RoiModel& model;
        const Status& status;
        std::vector<C> changes;
        std::vector<QString> lines;
    } cases[] = {
        {"a region dragged on the Hestra", H, typical,
         {{Param::CfgInX, 100u}, {Param::CfgInY, 60u}, {Param::CfgInX, 110u}, {Param::CfgInY, 70u}}, {}},
        {"the output format on the Hestra", H, typical, {{Param::OutRoiFormat, 2u}, {Param::CfgInX, 100u}}, {}},
        {"delays while the input departs", M, departed, {{Param::GenHDelay, 40u}, {Param::GenVDelay, 7u}}, {}},
        {"a region dragged while the input departs", P, departed, {{Param::CfgInX, 100u}, {Param::CfgInY, 60u}}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const RoiContext c = Linked(k.model, k.status);
        const RoiScene scene = FreeScene(c);
        const RoiOutcome o = DecideRun(c, scene, HeldConverter{scene.block, true}, RunOf(k.model, k.changes));
        std::vector<QString> lines = DebugLines(o);
        for (const RoiEffect& e : o.effects)
            if (const auto* named = std::get_if<effect::DebugNamed>(&e))
                lines.push_back(named->text + named->name);
        EXPECT_EQ(lines, k.lines);
    }

    // The Quastel's selection toggled: each change refits once, as it
    // would on its own.
    const RoiContext c = Linked(Q, typical);
    const RoiScene scene = FreeScene(c);
    const RoiOutcome o = DecideRun(c, scene, HeldConverter{scene.block, true},
                                  RunOf(Q, {{Param::CfgInMode, 2u}, {Param::CfgInMode, 1u}, {Param::CfgInMode, 2u}}));
    int refits = 0, left = 0;
    for (const QString& line : DebugLines(o)) {
        refits += line.startsWith("SelectRoiConstraints in old != current ") ? 1 : 0;
        left += line.startsWith("SelectRoiConstraints leaving old != current  w0 ") ? 1 : 0;
    }
    EXPECT_EQ(refits, 3);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(DebugLines(o).size(), 6u);
}

} // namespace
