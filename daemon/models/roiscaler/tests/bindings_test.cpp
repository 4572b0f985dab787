// The parameter bindings: one row per parameter, the defaults, and a
// client's change of each setting through Dispatch, on byte images: the
// block fields it changes and how the block goes out.
#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <functional>
#include <set>

#include "roiscaler/decisions/blockvalues.h"
#include "roiscaler/values/tables.h"
#include "rulestesting.h"

using namespace rulestesting;

namespace {

using F = RoiField;

TEST(RoiBindings, OneRowPerParameterInOrder)
{
    // ASSERT rather than EXPECT, because the loop below reads data[p] up to kParamCount, and a
    // shorter table would be read past its end.
    ASSERT_EQ(Bindings().size, kParamCount);
    for (std::size_t p = 0; p < kParamCount; ++p) {
        const Binding& row = Bindings().data[p];
        SCOPED_TRACE(ParamName(Param(p)));
        EXPECT_EQ(row.param, Param(p));
        // FindBinding must hand back the row itself, not an equal copy, so the pointers are
        // compared.
        EXPECT_EQ(FindBinding(Param(p)), &row);
        // A rule needs a value to write.
        if (row.readback != Rule::Never || row.status != Rule::Never) {
            EXPECT_NE(row.get, nullptr);
        }
    }
    // Param::kCount lies one past the last row, so the lookup must refuse it rather than index the
    // table.
    EXPECT_EQ(FindBinding(Param::kCount), nullptr);
}

TEST(RoiBindings, DefaultsOfANewWrapper)
{
    for (const RoiModel* model : kModels) {
        SCOPED_TRACE(model->name);
        ParamValues values;
        PutDefaults(*model, values);
        // A model with oneIndexSelection gets seven defaults fewer than the others, 23 against 30;
        // the count holds whatever the expected list below checks.
        EXPECT_EQ(values.size(), model->oneIndexSelection ? 23 : 30);
        const struct {
            Param param;
            QVariant value;
        } expected[] = {
            {Param::CfgInScreenW, 1920u}, {Param::CfgInScreenH, 1200u}, {Param::CfgInX, 440u},
            {Param::CfgInY, 360u},        {Param::CfgInW, 720u},        {Param::CfgInH, 480u},
            {Param::CfgOutX, 240u},       {Param::CfgOutY, 0u},         {Param::CfgOutW, 1440u},
            {Param::CfgOutH, 1080u},      {Param::CfgOutScreenW, 1920u}, {Param::CfgOutScreenH, 1200u},
            {Param::OutEdgeFiltering, true}, {Param::OutFlickerFiltering, false}, {Param::Genlock, 0u},
            {Param::OutRoiFormat, 0u},    {Param::RoiAction, 0u},       {Param::AudConversion, 0u},
            {Param::OutFrameDelay, false}, {Param::OutHorizFlipCk, false}, {Param::CfgInFixedSizeMode, 0u},
        };
        for (const auto& e : expected) {
            // A parameter the model lacks has Id 0, so looking it up would test key 0; such rows
            // are skipped, which lets one list serve all four models.
            if (!model->Has(e.param))
                continue;
            EXPECT_EQ(values.value(model->Id(e.param)), e.value) << ParamName(e.param);
        }
    }
}

// Each write of the region action asks for it once; every other
// parameter of the four models is a setting.
TEST(RoiBindings, OnlyTheRegionActionActs)
{
    for (const RoiModel* model : kModels) {
        SCOPED_TRACE(model->name);
        QSet<quint32> acting;
        // ChangeKinds maps each of the model's ids to its kind; only those that act are gathered,
        // and the set must hold exactly the region action's id.
        const QHash<quint32, ChangeKind> kinds = ChangeKinds(*model);
        for (auto it = kinds.begin(); it != kinds.end(); ++it)
            if (it.value() == ChangeKind::Acts)
                acting.insert(it.key());
        EXPECT_EQ(acting, QSet<quint32>({model->Id(Param::RoiAction)}));
    }
}

// A number set past either end of its row's reach lands at that end, as
// the converter's reread publishes it (a bound not published counts 0): the
// reach the panel parameters' page prints is where the setters keep it.
TEST(RoiBindings, ANumberLandsWithinItsReach)
{
    const Status status = Typical();
    int rows = 0;
    for (const RoiModel* model : kModels) {
        const RoiContext c = Linked(*model, status);
        for (const Binding& row : Bindings()) {
            // Rows whose reach has no upper parameter have nothing to clamp against, and rows the
            // model lacks have no id, so both are left out.
            if (row.reach.upTo == Param::kCount || !model->Has(row.param))
                continue;
            SCOPED_TRACE(std::string(model->name) + " " + ParamName(row.param));
            ++rows;
            // One value below the low end, at least 0, and one far above any high end. For a row
            // with low 4 that is 1 and 100000, expected back as 4 and as the computed high.
            for (const quint32 value : {quint32(std::max(row.reach.low - 3, 0)), 100000u}) {
                // A free selection and a variable output window take every
                // coordinate.
                Converter converter;
                RoiScene scene = Started(c, NewScene(*model));
                // The converter starts from the started scene's block, so each Take rereads from
                // the same registers the scene holds.
                converter.memory = scene.block;
                scene = converter.Take(c, Dispatch(c, std::move(scene), model->Id(Param::CfgInMode), 1u));
                scene = converter.Take(c, Dispatch(c, std::move(scene), model->Id(Param::CfgOutMode), 4u));
                scene = converter.Take(c, Dispatch(c, std::move(scene), model->Id(row.param), value));
                const auto published = [&](Param p) {
                    return p == Param::kCount ? 0 : int(scene.values.value(model->Id(p)).toUInt());
                };
                // The high end is one published value less another. For example, 1920 published
                // for upTo and 720 for less gives 1200.
                const int high = published(row.reach.upTo) - published(row.reach.less);
                EXPECT_EQ(published(row.param), value < 100000u ? row.reach.low : high) << "set to " << value;
            }
        }
    }
    // At least 32 rows must be checked, so the skips above cannot empty the test without it
    // failing.
    EXPECT_GE(rows, 4 * 8) << "every model's eight coordinates at least";
}

// A tab's refresh and the delay availability publish their groups' rows
// and nothing else: forced, on a converter without a reference (so the
// alarm has a text), into no values published before.
TEST(RoiBindings, PartialPassesPublishTheirGroups)
{
    Status status = Typical();
    status.Set({{42, 0x00}});
    const std::set<Param> delayAvailability = {Param::GenDelayShow, Param::GenlockRefAlarmStr, Param::GenDelayEnable};
    std::set<Param> genlockTab = {Param::OutEdgeFiltering, Param::OutFlickerFiltering, Param::Genlock,
                                  Param::GenHDelay,        Param::GenVDelay,           Param::GenHDelayMax,
                                  Param::GenVDelayMax};
    // The genlock tab's pass asks for both groups, so its rows include the three of the delay
    // availability.
    genlockTab.insert(delayAvailability.begin(), delayAvailability.end());
    typedef std::function<void(const RoiContext&, const BlockImage&, ParamValues&)> Pass;
    const struct {
        const char* what;
        Pass pass;
        std::set<Param> written;
    } cases[] = {
        {"genlock tab",
         [](const RoiContext& c, const BlockImage& b, ParamValues& v) {
             PublishReadback(c, b, v, true, {Group::Genlock, Group::DelayAvailability});
         },
         genlockTab},
        {"delay availability",
         [](const RoiContext& c, const BlockImage& b, ParamValues& v) { PutDelayAvailability(c, b, v); },
         delayAvailability},
        {"audio tab",
         [](const RoiContext& c, const BlockImage& b, ParamValues& v) {
             PublishReadback(c, b, v, true, {Group::Audio});
         },
         {Param::AudInSelect, Param::AudAnalogOutMap, Param::AudConversion}},
        {"background, readback",
         [](const RoiContext& c, const BlockImage& b, ParamValues& v) {
             PublishReadback(c, b, v, true, {Group::Background});
         },
         {Param::BackgroundColor}},
        {"background, status",
         [](const RoiContext& c, const BlockImage& b, ParamValues& v) {
             PublishStatus(c, b, v, {Group::Background});
         },
         {Param::BackgroundColor}},
    };
    for (const RoiModel* model : kModels) {
        // An unstarted scene and an empty ParamValues for each case, so only what the pass itself
        // writes is found.
        const RoiScene scene = NewScene(*model);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(model->name) + ": " + c.what);
            ParamValues values;
            c.pass(Linked(*model, status), scene.block, values);
            std::set<Param> written;
            // Ids map back through ParamOf; an id not of this model would turn into Param::kCount
            // and make the sets differ.
            for (quint32 id : values.keys())
                written.insert(model->ParamOf(id));
            // Exact equality: a row missing from the pass or one it should not touch both fail.
            EXPECT_EQ(written, c.written);
        }
    }
}

// How a setting reaches the block: the fields it changes, then the actions
// (rulestesting.h names their letters).
struct Case {
    const char* what;
    const RoiModel& model;
    Param param;
    QVariant value;
    // Pairs of RoiField index and expected value.
    std::vector<std::pair<int, int>> fields; // after the change
    // The action letters in order. The same parameter can differ between models: Quastel's
    // background and Pendro's rotation lack the leading S that the others have.
    const char* actions;
};


// Worked colours: white gives Y 235, Cb 128, Cr 128; red gives 63, 102, 240; an empty text leaves
// Y at 16 and only rereads. The EDID cases have no T. An SDI index of 16 leaves the field at 0x04
// and only rereads.
std::vector<Case> Cases()
{
    return {
        {"SMPTE range", M, Param::InRgbRange, 1u, {{F::_isSmpte, 1}}, "SWTR"},
        {"range 2 is full range", H, Param::InRgbRange, 2u, {{F::_isSmpte, 0}}, "SWTR"},
        {"edge filtering off", P, Param::OutEdgeFiltering, false, {{F::_sharpBlanking, 1}}, "SWTR"},
        {"edge filtering on", P, Param::OutEdgeFiltering, true, {{F::_sharpBlanking, 0}}, "SWTR"},
        {"flicker filtering", Q, Param::OutFlickerFiltering, true, {{F::_flickerFiltering, 1}}, "SWTR"},
        {"background white, Quastel writes only", Q, Param::BackgroundColor, QString("#ffffff"),
         {{F::_backColorY, 235}, {F::_backColorCb, 128}, {F::_backColorCr, 128}}, "WTR"},
        {"background red, BT.709", H, Param::BackgroundColor, QString("#ff0000"),
         {{F::_backColorY, 63}, {F::_backColorCb, 102}, {F::_backColorCr, 240}}, "SWTR"},
        {"empty background", M, Param::BackgroundColor, QString(), {{F::_backColorY, 16}}, "R"},
        {"rotation 90, Pendro writes only", P, Param::CfgOutRotation, 1u, {{F::_rotation, 2}}, "WTR"},
        {"rotation 270, Mardex", M, Param::CfgOutRotation, 3u, {{F::_rotation, 3}}, "SWTR"},
        {"EDID off: written, no timer", M, Param::EDIDFlowThru, 2u, {{F::_edidSwitch, 0}}, "WR"},
        {"EDID on", M, Param::EDIDFlowThru, 1u, {{F::_edidSwitch, 1}}, "WR"},
        {"genlock free run, Hestra streams", H, Param::Genlock, 3u, {{F::_genLockCtrl, 0x06}}, "SWTR"},
        {"genlock free run, Mardex writes only", M, Param::Genlock, 3u, {{F::_genLockCtrl, 0x06}}, "WTR"},
        {"H delay clamped to 2199 at 1080i29.97", Q, Param::GenHDelay, 3000u, {{F::_horizontalDelay, 2199}}, "SWTR"},
        {"V delay clamped to 1124", P, Param::GenVDelay, 1200u, {{F::_verticalDelay, 1124}}, "SWTR"},
        {"audio input 1", H, Param::AudInSelect, 1u, {{F::_audioControl, 0x44}}, "SWTR"},
        {"audio input 2", H, Param::AudInSelect, 2u, {{F::_audioControl, 0x04}}, "SWTR"},
        {"audio input none", M, Param::AudInSelect, 3u, {{F::_audioControl, 0x80}}, "SWTR"},
        {"analog map 5-6", Q, Param::AudAnalogOutMap, 2u, {{F::_audioControl, 0x10}}, "SWTR"},
        {"audio conversion", M, Param::AudConversion, 1u, {{F::_audioControl, 0x02}}, "SWTR"},
        {"frame delay", P, Param::OutFrameDelayCk, 1u, {{F::_swStateSelect2, 0x01}, {F::_frameDelay, 1}}, "SWTR"},
        {"horizontal flip", Q, Param::OutHorizFlipCk, 1u, {{F::_horizontalFlip, 1}}, "SWTR"},
        {"vertical flip", M, Param::OutVertFlipCk, 1u, {{F::_verticalFlip, 1}}, "SWTR"},
        {"firmware version is read-only", P, Param::FpgaVersion, QString("9.9"), {}, "R"},
        {"no action", Q, Param::RoiAction, 0u, {}, "R"},
        {"unknown action", Q, Param::RoiAction, 7u, {}, "R"},
        {"SDI output 720p50", H, Param::OutRoiFormat, 2u, {{F::_sdiOutVideoCtrl, 0x18}}, "SWTTSWGBTR"},
        {"SDI output index past the table", M, Param::OutRoiFormat, 16u, {{F::_sdiOutVideoCtrl, 0x04}}, "R"},
        {"module name", M, Param::ModuleName, QString("Studio A"), {}, "NR"},
    };
}

TEST(RoiDispatch, EachSettingToItsFields)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.model.name) + ": " + c.what);
        const Status status = Typical();
        RoiScene scene = NewScene(c.model);
        // Dispatch hands back a new scene in the outcome, so scene keeps the state before the
        // change.
        const RoiOutcome o = Dispatch(Linked(c.model, status), scene, c.model.Id(c.param), c.value);
        for (const auto& f : c.fields)
            EXPECT_EQ(o.scene.block[f.first], f.second) << "field " << f.first;
        EXPECT_EQ(Actions(o), c.actions);
        // Every case sets paramChanged, including those that only reread.
        EXPECT_TRUE(o.scene.memory.paramChanged);
        // A setting's write carries the block as the setting left it.
        if (!c.fields.empty() && c.param != Param::OutRoiFormat)
            for (const BlockImage& written : Writes(o)) {
                EXPECT_EQ(written, o.scene.block);
            }
    }
}

// Ids of another model, and indices no row handles, only reread.
TEST(RoiDispatch, ForeignAndUnhandledIdsOnlyReread)
{
    const Status status = Typical();
    const RoiScene scene = NewScene(M);
    // Ids of three other models, two raw indices of M's own id base, and M's SDI fit hook.
    for (quint32 id : {Q.Id(Param::InRgbRange), H.Id(Param::CfgInX), M.idBase | 0x16, M.idBase | 0x4A,
                       M.Id(Param::ImageSdiOutFit), P.Id(Param::CfgOutRotation)}) {
        const RoiOutcome o = Dispatch(Linked(M, status), scene, id, 1u);
        EXPECT_EQ(Actions(o), "R") << std::hex << id;
        // The block must stay byte for byte as it was.
        EXPECT_EQ(o.scene.block, scene.block) << std::hex << id;
        // Even an id that does nothing marks a parameter change.
        EXPECT_TRUE(o.scene.memory.paramChanged);
    }
}

// A region text publishes at once and does not reread; bad text changes
// nothing.
TEST(RoiDispatch, RegionTextsPublishWithoutAReread)
{
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    RoiScene scene = Started(c, NewScene(M));
    scene = SelectConstraints(c, scene, 1, 0, 0, true).scene; // a free selection takes texts
    // x, y and h come as strings and w as a number; the text takes both forms.
    RoiOutcome o = Dispatch(c, scene, M.Id(Param::InScreenProxy), QString(R"({"x":"100","y":"50","w":640,"h":"360"})"));
    // Unlike a setting, the sequence ends without R.
    EXPECT_EQ(Actions(o), "STP");
    // The block's input region now holds the text's rectangle, 100, 50, 640 by 360.
    EXPECT_EQ(InRegion(o.scene.block), QRect(100, 50, 640, 360));
    EXPECT_EQ(o.scene.values.value(M.Id(Param::InScreenProxy)).toString().toStdString(),
              R"({"mode":"1","x":"100","y":"50","w":"640","h":"360","screenw":"1920","screenh":"1080"})");
    // Empty, unclosed, an array, h missing, an array value, a bare string and a null value.
    for (const char* bad : {"", "{", "[1,2]", R"({"x":"1","y":"2","w":"3"})", R"({"x":[1],"y":2,"w":3,"h":4})",
                            "\"x\"", R"({"x":null,"y":2,"w":3,"h":4})"}) {
        // Each bad text is sent to scene as it was before the good one, so the block comparison
        // below is against the unchanged block.
        o = Dispatch(c, scene, M.Id(Param::InScreenProxy), QString(bad));
        // Only P: it still publishes, with no stream, write or timer.
        EXPECT_EQ(Actions(o), "P") << bad;
        EXPECT_EQ(o.scene.block, scene.block) << bad;
    }
}

// Without a link nothing reaches the block; the reread still follows.
TEST(RoiDispatch, NothingReachesALostLink)
{
    const Status status = Typical();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.model.name) + ": " + c.what);
        const RoiScene scene = NewScene(c.model);
        // The context is built by hand with false where Linked would give a live link.
        const RoiOutcome o =
            Dispatch(RoiContext{c.model, status.data(), false}, scene, c.model.Id(c.param), c.value);
        // Every case, whatever its linked sequence, shrinks to the reread alone.
        EXPECT_EQ(Actions(o), "R");
        // Fields a case would change stay as the new scene had them.
        EXPECT_EQ(o.scene.block, scene.block);
    }
}

} // namespace

