// The region geometry on byte images: the fit step's mapping into the
// output, the constraint step's selections with their device codes, the two
// steps keeping each other in step without entering themselves again, the
// coordinate setters, centring, select-all, the output format and the
// region texts.
#include <gtest/gtest.h>

#include "roiscaler/decisions/blockvalues.h"
#include "roiscaler/values/mapping.h"
#include "roiscaler/values/tables.h"
#include "rulestesting.h"

using namespace rulestesting;

namespace {

using F = RoiField;

quint32 U32Value(const RoiScene& scene, const RoiModel& model, Param p)
{
    return ValueU(scene.values, model.Id(p));
}

// A scene after start-up with the output format of a raster-table row, and
// the readback that follows it.
RoiScene WithOutput(const RoiContext& c, int formatIndex)
{
    Converter converter;
    return converter.Take(c, SetOutputFormat(c, Started(c, NewScene(c.model)), formatIndex));
}

TEST(RoiGeometry, FitModesMapIntoTheOutput)
{
    const struct {
        const char* what;
        int fit;
        bool usePrefs;
        QSize measured;
        int outputFormat; // raster table index
        QRect roi, window, expected;
    } cases[] = {
        {"auto scale: the whole input", 0, false, {1920, 1200}, 6, {10, 10, 100, 100}, {}, {96, 0, 1728, 1080}},
        {"scale aspect of a 525-line region", 1, false, {720, 486}, 6, {0, 0, 720, 486}, {}, {240, 0, 1440, 1080}},
        {"full screen", 2, false, {1920, 1080}, 2, {0, 0, 720, 486}, {}, {0, 0, 1280, 720}},
        {"no scale, region wider than the output", 3, false, {1920, 1080}, 2, {0, 0, 1920, 600}, {},
         {0, 60, 1280, 600}},
        {"no scale, region of the output's size", 3, false, {1920, 1080}, 2, {5, 5, 1280, 720}, {}, {0, 0, 1280, 720}},
        {"variable, clipped", 4, false, {1920, 1080}, 6, {}, {1800, 0, 400, 1080}, {1520, 0, 400, 1080}},
        {"variable, the preferred inset", 4, true, {1920, 1080}, 6, {}, {0, 0, 1920, 1080}, {192, 108, 1536, 864}},
        {"variable, a window at 0 that is not the raster", 4, true, {1920, 1080}, 6, {}, {0, 0, 100, 100},
         {0, 0, 100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Status status = Typical();
        status.Measured(c.measured.width(), c.measured.height());
        const RoiContext context = Linked(M, status);
        RoiScene scene = WithOutput(context, c.outputFormat);
        PutInRegion(scene.block, c.roi.x(), c.roi.y(), c.roi.width(), c.roi.height());
        PutOutRegion(scene.block, c.window.x(), c.window.y(), c.window.width(), c.window.height());
        const RoiOutcome o = SelectFit(context, scene, c.fit, c.usePrefs);
        EXPECT_EQ(OutRegion(o.scene.block), c.expected);
        EXPECT_EQ(o.scene.block[F::_swStateSelect] >> 4, c.fit);
        EXPECT_EQ(U32Value(o.scene, M, Param::CfgOutMode), quint32(c.fit));
        // The fit's name follows with the reread.
        const RoiScene read = Readback(context, o.scene, LinkState{true, false}).scene;
        EXPECT_EQ(read.values.value(M.Id(Param::ImageSdiOutFit)).toString().toStdString(), FitName(c.fit));
        EXPECT_EQ(U32Value(read, M, Param::OutScalingLabelColor), c.fit == 0 ? 1u : 2u);
        EXPECT_EQ(o.scene.out.ConstraintMode(), c.fit == 4 ? 1 : 0);
        EXPECT_EQ(o.scene.block[F::_roiCtrl] & 0x07, c.fit == 0 ? 0x04 : 0x07);
        // The window that went out is the one the block holds.
        for (const BlockImage& written : Writes(o)) {
            EXPECT_EQ(OutRegion(written), c.expected);
        }
    }
    // A fit outside the five modes changes nothing.
    const Status status = Typical();
    const RoiScene scene = Started(Linked(M, status), NewScene(M));
    const RoiOutcome o = SelectFit(Linked(M, status), scene, 7, false);
    EXPECT_EQ(o.scene.block, scene.block);
    EXPECT_EQ(Actions(o), "");
}

// A fit change, and a new selection, tell the device the measured input
// timing again: the stored timing bytes take the measured ones, and the
// misc byte carries the delays' high bits beside the measured misc bits.
// Every write carries them.
TEST(RoiGeometry, FitChangeStoresTheMeasuredTimingAndTheDelaysHighBits)
{
    const Status status = Typical();
    const RoiContext context = Linked(M, status);
    RoiScene scene = Started(context, NewScene(M));
    for (int i = 0; i <= F::_fpgaHzThousandsReg2 - F::_fpgaInputHStartLSB; ++i)
        scene.block.Set(F::_fpgaInputHStartLSB + i, 0x11 * (i + 1));
    scene.block.Set(F::_horizontalDelay, 0xDA3);
    scene.block.Set(F::_verticalDelay, 0x1C0);
    scene.block.Set(F::_fpgaInputMiscSignal, 0xFD);
    const struct {
        const char* what;
        RoiOutcome o;
    } cases[] = {
        {"a fit change", SelectFit(context, scene, 2, false)},
        {"a new selection", SelectConstraints(context, scene, 3, 0, 0, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(Writes(c.o).empty()) << Actions(c.o);
        std::vector<BlockImage> blocks = Writes(c.o);
        blocks.push_back(c.o.scene.block);
        for (const BlockImage& block : blocks) {
            for (int i = 0; i <= F::_stHzThousandsReg2 - F::_stInputHStartLSB; ++i) {
                if (F::_stInputHStartLSB + i == F::_stInputMiscSignal)
                    continue;
                EXPECT_EQ(block[F::_stInputHStartLSB + i], block[F::_fpgaInputHStartLSB + i]) << i;
            }
            // v delay bit 8 in bit 7, h delay bits 11..8 in bits 6..3, measured 2..0.
            EXPECT_EQ(block[F::_stInputMiscSignal], 0x80 | 0xD << 3 | 0x05);
        }
    }
}

// The fit step streams the block and writes it, on every model: a reread
// reads the configuration memory.
TEST(RoiGeometry, FitStepStreamsAndWrites)
{
    for (const RoiModel* model : kModels) {
        SCOPED_TRACE(model->name);
        const Status status = Typical();
        const RoiContext c = Linked(*model, status);
        const RoiOutcome o = SelectFit(c, Started(c, NewScene(*model)), 2, false);
        ASSERT_GE(Actions(o).size(), 2u);
        EXPECT_EQ(Actions(o)[0], 'S');
        EXPECT_EQ(Actions(o)[1], 'W') << Actions(o);
    }
}

// A client's fit, on a converter that holds what it is written and rereads
// it: from Scale Aspect to each of the five, on every model, the reread
// after the set and the timer's show the fit set.
TEST(RoiGeometry, AFitSetIsReadBackAsSet)
{
    const Status status = Typical();
    for (const RoiModel* model : kModels) {
        const RoiContext c = Linked(*model, status);
        for (int fit = 0; fit <= 4; ++fit) {
            SCOPED_TRACE(std::string(model->name) + ", fit " + std::to_string(fit));
            Converter converter;
            converter.logged = false;
            RoiScene scene = Started(c, NewScene(*model));
            converter.memory = scene.block;
            scene = converter.Take(c, Dispatch(c, scene, model->Id(Param::CfgOutMode), quint32(kScaleAspect)));
            scene = converter.TimerExpires(c, scene);
            ASSERT_EQ(U32Value(scene, *model, Param::CfgOutMode), quint32(kScaleAspect));
            scene = converter.Take(c, Dispatch(c, scene, model->Id(Param::CfgOutMode), quint32(fit)));
            EXPECT_EQ(U32Value(scene, *model, Param::CfgOutMode), quint32(fit)) << "the set's reread";
            scene = converter.TimerExpires(c, scene);
            EXPECT_EQ(U32Value(scene, *model, Param::CfgOutMode), quint32(fit)) << "the timer's reread";
            EXPECT_EQ(((*converter.memory)[F::_swStateSelect] >> 4) & 0x0F, fit);
        }
    }
}

// Every selection goes to the device as its code, and reads back as itself.
TEST(RoiGeometry, SelectionsRoundTripThroughTheDeviceCode)
{
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    struct Selection {
        int selection, aspect, size;
    };
    std::vector<Selection> selections = {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}};
    for (int a = 0; a < 4; ++a)
        selections.push_back({2, a, 0});
    for (int s = 0; s < 5; ++s)
        selections.push_back({3, 0, s});
    RoiScene scene = Started(c, NewScene(M));
    for (const Selection& s : selections) {
        SCOPED_TRACE(std::to_string(s.selection) + " " + std::to_string(s.aspect) + " " + std::to_string(s.size));
        scene.in.SetEnabled(false);
        scene = SelectConstraints(c, scene, s.selection, s.aspect, s.size, true).scene;
        EXPECT_EQ(scene.block[F::_swStateSelect] & 0x0F, InputModeCode(s.selection, s.aspect, s.size));
        // Shown at once: the input proxy enabled, the selection and its indices.
        EXPECT_TRUE(scene.in.IsEnabled());
        EXPECT_EQ(U32Value(scene, M, Param::CfgInMode), quint32(s.selection));
        EXPECT_EQ(U32Value(scene, M, Param::CfgInFixedAspectMode), quint32(s.aspect));
        EXPECT_EQ(U32Value(scene, M, Param::CfgInFixedSizeMode), quint32(s.size));
        RoiScene reread = scene;
        reread.values.clear();
        reread = Readback(c, reread, LinkState{true, false}).scene;
        EXPECT_EQ(U32Value(reread, M, Param::CfgInMode), quint32(s.selection));
        if (s.selection == kFixedAspect) {
            EXPECT_EQ(U32Value(reread, M, Param::CfgInFixedAspectMode), quint32(s.aspect));
        }
        if (s.selection == kFixedSize) {
            EXPECT_EQ(U32Value(reread, M, Param::CfgInFixedSizeMode), quint32(s.size));
            const ConstraintRow* size = RowAt(FixedSizes(), s.size);
            EXPECT_EQ(InRegion(scene.block).size(), QSize(size->width, size->height));
        }
    }
    // Selections and indices past the lists change nothing.
    for (const Selection& s : {Selection{5, 0, 0}, Selection{2, 4, 0}, Selection{3, 0, 5}, Selection{-1, 0, 0}}) {
        const RoiOutcome o = SelectConstraints(c, scene, s.selection, s.aspect, s.size, true);
        EXPECT_EQ(o.scene.block, scene.block);
        EXPECT_EQ(Actions(o), "");
    }
}

// Selection 4 takes the output raster's size, with device code 3.
TEST(RoiGeometry, OutputSizedSelectionOn720p)
{
    const Status status = Typical();
    const RoiContext c = Linked(Q, status);
    const RoiOutcome o = SelectConstraints(c, WithOutput(c, 3), 4, 0, 0, true);
    EXPECT_EQ(o.scene.block[F::_swStateSelect] & 0x0F, 3);
    EXPECT_EQ(InRegion(o.scene.block).size(), QSize(1280, 720));
    EXPECT_EQ(o.scene.in.ConstraintMode(), 3);
    // Hestra's rows 3 and 9: the output raster's aspect and size.
    const RoiContext h = Linked(H, status);
    const RoiScene hestra = WithOutput(h, 3);
    const RoiOutcome size = SelectConstraintIndex(h, hestra, 9, true);
    EXPECT_EQ(InRegion(size.scene.block).size(), QSize(1280, 720));
    EXPECT_EQ(size.scene.block[F::_swStateSelect] & 0x0F, 9);
    int w = 0, hh = 0;
    EXPECT_EQ(SelectConstraintIndex(h, hestra, 3, true).scene.in.GetConstraint(&w, &hh), 2);
    EXPECT_EQ(QSize(w, hh), QSize(1280, 720));
}

// A fixed size the source cannot hold, in width or in height, becomes a
// free selection; one it holds exactly stays.
TEST(RoiGeometry, FixedSizeLargerThanTheSourceIsDemoted)
{
    const struct {
        const char* what;
        const RoiModel& model;
        QSize source;
        int size; // fixed-size index; Hestra: its index into the merged list
        bool demoted;
        QRect expected;
    } cases[] = {
        {"1920 x 1080 in 1280 x 720", M, {1280, 720}, 4, true, {0, 0, 1280, 720}},
        {"Hestra: 1920 x 1080 in 1280 x 720", H, {1280, 720}, 14, true, {0, 0, 1280, 720}},
        {"only too tall: 720 x 576 in 1920 x 540", M, {1920, 540}, 2, true, {0, 0, 720, 540}},
        {"only too wide: 720 x 480 in 700 x 1080", M, {700, 1080}, 0, true, {0, 0, 700, 480}},
        {"exactly the source: 720 x 480 in 720 x 480", M, {720, 480}, 0, false, {0, 0, 720, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Status status = Typical();
        const RoiContext context = Linked(c.model, status);
        RoiScene scene = Started(context, NewScene(c.model));
        scene.in.SetSourceSize(c.source.width(), c.source.height());
        PutInRegion(scene.block, 0, 0, 640, 360);
        const RoiOutcome o = c.model.oneIndexSelection ? SelectConstraintIndex(context, scene, c.size, true)
                                                       : SelectConstraints(context, scene, 3, 0, c.size, true);
        const int code = c.model.oneIndexSelection ? c.size : InputModeCode(3, 0, c.size);
        const quint32 selection = c.model.oneIndexSelection ? quint32(c.size) : 3u;
        EXPECT_EQ(U32Value(o.scene, c.model, Param::CfgInMode), c.demoted ? 1u : selection);
        EXPECT_EQ(o.scene.block[F::_swStateSelect] & 0x0F, c.demoted ? 1 : code);
        EXPECT_EQ(o.scene.in.ConstraintMode(), c.demoted ? 1 : 3);
        EXPECT_EQ(InRegion(o.scene.block), c.expected);
    }
}

TEST(RoiGeometry, WholeInputAndAutoScaleStayPaired)
{
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    RoiScene scene = Started(c, NewScene(M));
    // Selection 0 without apply publishes the whole input, leaves the block.
    PutInRegion(scene.block, 600, 357, 720, 486);
    scene = SelectConstraints(c, scene, 0, 0, 0, false).scene;
    EXPECT_EQ(InRegion(scene.block), QRect(600, 357, 720, 486));
    EXPECT_EQ(U32Value(scene, M, Param::CfgInW), 1920u);
    EXPECT_EQ(U32Value(scene, M, Param::CfgInX), 0u);
    // Leaving it selects Scale Aspect; returning selects Auto Scale.
    scene = SelectConstraints(c, scene, 1, 0, 0, true).scene;
    EXPECT_EQ(U32Value(scene, M, Param::CfgOutMode), 1u);
    EXPECT_EQ(scene.block[F::_swStateSelect] >> 4, 1);
    scene = SelectConstraints(c, scene, 0, 0, 0, true).scene;
    EXPECT_EQ(U32Value(scene, M, Param::CfgOutMode), 0u);
    EXPECT_EQ(scene.block[F::_swStateSelect], 0);
    // And the other way: a fit other than Auto frees the selection.
    scene = SelectFit(c, scene, 2, false).scene;
    EXPECT_EQ(U32Value(scene, M, Param::CfgInMode), 1u);
    PutInRegion(scene.block, 100, 100, 640, 360);
    // Auto Scale takes the whole input; the device's region only with the
    // preferences.
    const RoiScene automatic = SelectFit(c, scene, 0, false).scene;
    EXPECT_EQ(U32Value(automatic, M, Param::CfgInMode), 0u);
    EXPECT_EQ(U32Value(automatic, M, Param::CfgInW), 1920u);
    EXPECT_EQ(InRegion(automatic.block), QRect(100, 100, 640, 360));
    EXPECT_EQ(InRegion(SelectFit(c, scene, 0, true).scene.block), QRect(0, 0, 1920, 1080));
}

// A client's input selection, on a converter that holds what it is written
// (its configuration memory) and rereads it: every item of the selection,
// fixed-aspect and fixed-size lists of every model, from the whole input
// and from a free region. Every write carries the selection with the fit
// it implies, and the reread after the set and the configuration timer's
// rewrite and reread show the selection and the fit the set left: none
// goes back to the ones before it.
TEST(RoiGeometry, ASelectionReachesTheConverterWholeInEveryWrite)
{
    const Status status = Typical();
    for (const RoiModel* model : kModels) {
        SCOPED_TRACE(model->name);
        const RoiContext c = Linked(*model, status);
        struct Item {
            Param param;
            int value;
        };
        std::vector<Item> items;
        if (model->oneIndexSelection) {
            // The merged list but its two separators.
            for (int index = 0; index <= 14; ++index)
                if (index != 2 && index != 8)
                    items.push_back({Param::CfgInMode, index});
        } else {
            for (int selection = 0; selection <= 4; ++selection)
                items.push_back({Param::CfgInMode, selection});
            for (int aspect = 0; aspect <= 3; ++aspect)
                items.push_back({Param::CfgInFixedAspectMode, aspect});
            for (int size = 0; size <= 4; ++size)
                items.push_back({Param::CfgInFixedSizeMode, size});
        }
        for (int from : {0, 1}) {
            for (const Item& item : items) {
                SCOPED_TRACE(std::string(ParamName(item.param)) + " " + std::to_string(item.value) + " from selection "
                             + std::to_string(from));
                Converter converter;
                converter.logged = false;
                RoiScene scene = Started(c, NewScene(*model));
                converter.memory = scene.block;
                scene = converter.Take(c, Dispatch(c, scene, model->Id(Param::CfgInMode), quint32(from)));
                // A fixed aspect or size is chosen within its selection.
                if (item.param == Param::CfgInFixedAspectMode)
                    scene = converter.Take(c, Dispatch(c, scene, model->Id(Param::CfgInMode), quint32(kFixedAspect)));
                if (item.param == Param::CfgInFixedSizeMode)
                    scene = converter.Take(c, Dispatch(c, scene, model->Id(Param::CfgInMode), quint32(kFixedSize)));
                scene = converter.TimerExpires(c, scene);

                const RoiOutcome set = Dispatch(c, scene, model->Id(item.param), quint32(item.value));
                const quint32 selection = U32Value(set.scene, *model, Param::CfgInMode);
                const quint32 fit = U32Value(set.scene, *model, Param::CfgOutMode);
                if (item.param == Param::CfgInMode)
                    EXPECT_EQ(selection, quint32(item.value));
                else
                    EXPECT_EQ(U32Value(set.scene, *model, item.param), quint32(item.value));
                ASSERT_FALSE(Writes(set).empty()) << Actions(set);
                for (const BlockImage& written : Writes(set)) {
                    EXPECT_EQ(written[F::_swStateSelect], set.scene.block[F::_swStateSelect]) << Actions(set);
                    EXPECT_EQ(written[F::_roiCtrl] & kRoiInUse, set.scene.block[F::_roiCtrl] & kRoiInUse);
                    EXPECT_EQ(InRegion(written), InRegion(set.scene.block));
                }
                scene = converter.Take(c, set);
                for (const char* after : {"the set's reread", "the timer's reread"}) {
                    SCOPED_TRACE(after);
                    EXPECT_EQ(U32Value(scene, *model, Param::CfgInMode), selection);
                    EXPECT_EQ(U32Value(scene, *model, Param::CfgOutMode), fit);
                    EXPECT_EQ(U32Value(scene, *model, item.param), quint32(item.value));
                    scene = converter.TimerExpires(c, scene);
                }
            }
        }
    }
}

// The whole input is the measured raster, whatever the output's: taller
// or smaller than 1920 x 1080.
TEST(RoiGeometry, WholeInputIsTheMeasuredRaster)
{
    for (const QSize measured : {QSize(1920, 1200), QSize(1280, 720)}) {
        SCOPED_TRACE(std::to_string(measured.width()) + " x " + std::to_string(measured.height()));
        Status status = Typical();
        status.Measured(measured.width(), measured.height());
        const RoiContext c = Linked(M, status);
        RoiScene scene = SelectConstraints(c, Started(c, NewScene(M)), 1, 0, 0, true).scene;
        ASSERT_EQ(OutRaster(scene.block), QSize(1920, 1080));
        scene = SelectConstraints(c, scene, 0, 0, 0, true).scene;
        EXPECT_EQ(InRegion(scene.block), QRect(QPoint(0, 0), measured));
        EXPECT_EQ(U32Value(scene, M, Param::CfgInW), quint32(measured.width()));
        EXPECT_EQ(U32Value(scene, M, Param::CfgInH), quint32(measured.height()));
    }
}

// Whether the region was in use is bit 1 of the ROI control: leaving it
// selects Auto Scale, entering it Scale Aspect, whatever bit 0 says.
TEST(RoiGeometry, TheRegionWasInUseByBit1)
{
    const struct {
        const char* what;
        int roiCtrlBits; // bits 1..0 before the step
        int selection;
        quint32 fit; // published after
    } cases[] = {
        {"bit 1 alone: in use, left for the whole input", 0x02, 0, 0},
        {"bit 0 alone: not in use, a free selection entered", 0x01, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Status status = Typical();
        const RoiContext context = Linked(M, status);
        RoiScene scene = Started(context, NewScene(M));
        PutU(scene.values, M.Id(Param::CfgOutMode), 3u);
        scene.block.Set(F::_roiCtrl, (scene.block[F::_roiCtrl] & ~0x03) | c.roiCtrlBits);
        const RoiOutcome o = SelectConstraints(context, scene, c.selection, 0, 0, true);
        EXPECT_EQ(U32Value(o.scene, M, Param::CfgOutMode), c.fit);
        EXPECT_EQ(o.scene.block[F::_swStateSelect] >> 4, int(c.fit));
    }
}

// The fit step runs the constraint step its selection implies, which runs
// no fit step of its own; the other way round likewise.
TEST(RoiGeometry, FitAndConstraintStepsDoNotEnterThemselves)
{
    const Status status = Typical();
    const RoiContext c = Linked(Q, status);
    RoiScene scene = Started(c, NewScene(Q));
    ASSERT_EQ(U32Value(scene, Q, Param::CfgOutMode), 0u);
    // One window write by the fit step, one region write by the constraint
    // step.
    RoiOutcome o = SelectFit(c, scene, 1, false);
    EXPECT_EQ(Actions(o), "SWSSWTT");
    EXPECT_EQ(U32Value(o.scene, Q, Param::CfgOutMode), 1u);
    EXPECT_EQ(U32Value(o.scene, Q, Param::CfgInMode), 1u);
    EXPECT_EQ(o.scene.block[F::_swStateSelect], 0x11);
    // The constraint step leaving the whole input: its region streamed,
    // then one fit step, whose write carries both.
    scene = SelectFit(c, o.scene, 0, false).scene;
    o = SelectConstraints(c, scene, 1, 0, 0, true);
    EXPECT_EQ(Actions(o), "SSSWTT");
    EXPECT_EQ(U32Value(o.scene, Q, Param::CfgOutMode), 1u);
    EXPECT_EQ(o.scene.block[F::_swStateSelect] >> 4, 1);
    // The fit step entering Auto Scale from a smaller free region: its
    // window, then the constraint step for the whole input, whose new size
    // runs no second fit step.
    PutInRegion(o.scene.block, 100, 100, 640, 360);
    o = SelectFit(c, o.scene, 0, false);
    EXPECT_EQ(Actions(o), "SWTT");
    EXPECT_EQ(U32Value(o.scene, Q, Param::CfgInMode), 0u);
}

// A selection that changes the region's width, its height or both runs
// the fit step once with the fit the block holds: the window is mapped
// again. One that keeps the size leaves the window as it was, and so does
// the fit step for a variable window (never inset here) or for a fit code
// outside the five modes.
TEST(RoiGeometry, NewRegionSizeMapsTheWindowAgain)
{
    const struct {
        const char* what;
        int fit; // held in the block
        QSize before;
        QRect window; // before the selection
        int size; // fixed-size index
        QRect expected;
    } cases[] = {
        // 720 x 480 of a 1920 x 1080 input, scaled by its aspect into the output.
        {"both: 1920 x 1080 to 720 x 480", 1, {1920, 1080}, {0, 0, 1920, 1080}, 0, {150, 0, 1620, 1080}},
        {"only the height: 720 x 486 to 720 x 480", 1, {720, 486}, {0, 0, 1920, 1080}, 0, {150, 0, 1620, 1080}},
        {"only the width: 640 x 480 to 720 x 480", 1, {640, 480}, {0, 0, 1920, 1080}, 0, {150, 0, 1620, 1080}},
        {"only the height, to 720 x 576", 1, {720, 480}, {0, 0, 1920, 1080}, 2, {285, 0, 1350, 1080}},
        {"neither: 720 x 480 kept", 1, {720, 480}, {0, 0, 1920, 1080}, 0, {0, 0, 1920, 1080}},
        {"only the width, variable: the window kept", 4, {640, 480}, {0, 0, 1920, 1080}, 0, {0, 0, 1920, 1080}},
        {"only the height, a fit code past the modes", 9, {720, 486}, {0, 0, 1920, 1080}, 0, {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Status status = Typical();
        const RoiContext context = Linked(P, status);
        RoiScene scene = SelectConstraints(context, Started(context, NewScene(P)), 1, 0, 0, true).scene;
        PutInRegion(scene.block, 0, 0, c.before.width(), c.before.height());
        PutOutRegion(scene.block, c.window.x(), c.window.y(), c.window.width(), c.window.height());
        scene.block.Set(F::_swStateSelect, (scene.block[F::_swStateSelect] & 0x0F) | c.fit << 4);
        const RoiOutcome o = SelectConstraints(context, scene, 3, 0, c.size, true);
        const ConstraintRow* size = RowAt(FixedSizes(), c.size);
        EXPECT_EQ(InRegion(o.scene.block), QRect(0, 0, size->width, size->height));
        EXPECT_EQ(OutRegion(o.scene.block), c.expected);
        EXPECT_EQ(o.scene.block[F::_swStateSelect] >> 4, c.fit);
    }
}

TEST(RoiGeometry, CoordinateSettersStayInsideTheRasters)
{
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    RoiScene scene = SelectConstraints(c, Started(c, NewScene(M)), 1, 0, 0, true).scene;
    scene.in.SetSourceSize(1920, 1080);
    PutInRegion(scene.block, 100, 100, 720, 486);
    ShowInRegion(M, scene);
    scene = SetInX(c, scene, 5000).scene;
    EXPECT_EQ(scene.block[F::_inputHStartOffset], 1200);
    scene = SetInY(c, scene, 700).scene;
    EXPECT_EQ(scene.block[F::_inputVStartOffset], 594);
    scene = SetInWidth(c, scene, 2).scene;
    EXPECT_EQ(scene.block[F::_inputActivePixels], 4);
    scene = SetInHeight(c, scene, 4000).scene;
    EXPECT_EQ(scene.block[F::_inputActiveLines], 1080 - 594);
    EXPECT_EQ(scene.values.value(M.Id(Param::ImageInRoi)).toString(), "Sel:4x486");
    // X and Y move the region only; width and height run the fit step.
    EXPECT_EQ(Actions(SetInX(c, scene, 10)), "SWT");
    EXPECT_NE(Actions(SetInWidth(c, scene, 800)), "SWT");

    // Output setters go through the fit step: only a variable window keeps
    // them.
    scene = SelectFit(c, scene, 4, false).scene;
    scene = SetOutX(c, scene, 100).scene;
    scene = SetOutWidth(c, scene, 5000).scene;
    EXPECT_EQ(OutRegion(scene.block).x(), 100);
    EXPECT_EQ(OutRegion(scene.block).width(), 1820);
    scene = SelectFit(c, scene, 2, false).scene;
    scene = SetOutX(c, scene, 100).scene;
    EXPECT_EQ(OutRegion(scene.block), QRect(0, 0, 1920, 1080));
    // Quastel's output setters write only.
    const RoiContext q = Linked(Q, status);
    EXPECT_EQ(Actions(SetOutY(q, Started(q, NewScene(Q)), 3)).substr(0, 1), "W");
}

TEST(RoiGeometry, FixedAspectWidthDragsTheHeight)
{
    const Status status = Typical();
    const RoiContext c = Linked(P, status);
    RoiScene scene = SelectConstraints(c, Started(c, NewScene(P)), 2, 1, 0, true).scene; // 16:9
    PutInRegion(scene.block, 0, 0, 1280, 720);
    ShowInRegion(P, scene);
    scene = SetInWidth(c, scene, 960).scene;
    EXPECT_EQ(InRegion(scene.block), QRect(0, 0, 960, 540));
    scene = SetInHeight(c, scene, 360).scene;
    EXPECT_EQ(InRegion(scene.block), QRect(0, 0, 640, 360));
}

TEST(RoiGeometry, CentringNeverStartsBeforeTheEdge)
{
    Status status = Typical();
    RoiContext c = Linked(H, status);
    RoiScene scene = Started(c, NewScene(H));
    PutInRegion(scene.block, 0, 0, 720, 486);
    RoiOutcome o = CenterIn(c, scene);
    EXPECT_EQ(InRegion(o.scene.block), QRect(600, 297, 720, 486));
    EXPECT_EQ(Actions(o), "SWT");
    EXPECT_TRUE(o.scene.memory.paramChanged);
    // A region larger than the measured raster starts at 0, not before it.
    status.Measured(1280, 720);
    PutInRegion(scene.block, 33, 44, 1920, 1080);
    EXPECT_EQ(InRegion(CenterIn(c, scene).scene.block), QRect(0, 0, 1920, 1080));
    // The output window against the output raster; centring needs no link.
    scene = SelectFit(c, scene, 4, false).scene;
    PutOutRegion(scene.block, 7, 7, 1440, 1080);
    scene.memory.paramChanged = false;
    o = CenterOut(RoiContext{H, status.data(), false}, scene);
    EXPECT_EQ(OutRegion(o.scene.block).topLeft(), QPoint(240, 0));
    EXPECT_TRUE(o.scene.memory.paramChanged);
    scene = SetOutputFormat(c, scene, 4).scene; // 1280 x 720
    PutOutRegion(scene.block, 7, 7, 1440, 1080);
    EXPECT_EQ(OutRegion(CenterOut(c, scene).scene.block).topLeft(), QPoint(0, 0));
}

TEST(RoiGeometry, SelectAllTakesTheWholeInputOrItsAspect)
{
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    RoiScene scene = SelectConstraints(c, Started(c, NewScene(M)), 1, 0, 0, true).scene;
    PutInRegion(scene.block, 10, 10, 100, 100);
    scene = SelectAllIn(c, scene).scene;
    EXPECT_EQ(InRegion(scene.block), QRect(0, 0, 1920, 1080));
    scene = SelectConstraints(c, scene, 2, 3, 0, true).scene; // 607 x 1080
    scene = SelectAllIn(c, scene).scene;
    EXPECT_EQ(InRegion(scene.block), QRect(656, 0, 607, 1080));
}

// A new output format: the codes, the region re-fitted, the readback.
TEST(RoiGeometry, OutputFormatChange)
{
    for (const RoiModel* model : kModels) {
        SCOPED_TRACE(model->name);
        const Status status = Typical();
        const RoiContext c = Linked(*model, status);
        RoiScene scene = Started(c, NewScene(*model));
        PutInRegion(scene.block, 0, 0, 1920, 1080);
        const RoiOutcome o = SetOutputFormat(c, scene, 3); // 720p59.94
        EXPECT_EQ(o.scene.block[F::_sdiOutVideoCtrl], 0x12);
        EXPECT_EQ(o.scene.out.SourceWidth(), 1280);
        EXPECT_EQ(OutRegion(o.scene.block), QRect(0, 0, 1280, 720));
        const std::string actions = Actions(o);
        EXPECT_EQ(actions.substr(actions.size() - 3), "GBT");
        // The format's send: streamed first on all but Quastel.
        const std::size_t send = actions.rfind('W');
        EXPECT_EQ(actions[send - 1] == 'S', model->outputFormatStreams) << actions;
    }
    const Status status = Typical();
    const RoiScene scene = NewScene(M);
    EXPECT_EQ(Actions(SetOutputFormat(Linked(M, status), scene, 16)), "");
    EXPECT_EQ(Actions(SetOutputFormat(Linked(M, status), scene, -1)), "");
}

TEST(RoiGeometry, RegionTextsOnlyWhereTheModeAllowsThem)
{
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    RoiScene scene = Started(c, NewScene(M));
    const QString text = R"({"mode":"4","x":"10","y":"20","w":"300","h":"200"})";
    // Auto scale: an output text changes nothing.
    EXPECT_EQ(Actions(SetOutRegionText(c, scene, text)), "");
    // Variable: it moves the window, streamed into the live registers.
    scene = SelectFit(c, scene, 4, false).scene;
    RoiOutcome o = SetOutRegionText(c, scene, text);
    EXPECT_EQ(OutRegion(o.scene.block), QRect(10, 20, 300, 200));
    EXPECT_EQ(Actions(o), "ST");
    EXPECT_EQ(o.scene.values.value(M.Id(Param::OutScreenProxy)).toString().toStdString(),
              R"({"mode":"4","x":"10","y":"20","w":"300","h":"200","screenw":"1920","screenh":"1080"})");
    // The same window again: only the timer.
    EXPECT_EQ(Actions(SetOutRegionText(c, o.scene, text)), "T");
    // An input text needs a free selection; it is clipped to the source.
    scene = SelectConstraints(c, o.scene, 3, 0, 0, true).scene;
    EXPECT_EQ(Actions(SetInRegionText(c, scene, R"({"x":0,"y":0,"w":64,"h":64})")), "");
    scene = SelectConstraints(c, scene, 1, 0, 0, true).scene;
    o = SetInRegionText(c, scene, R"({"x":"-5","y":"5000","w":"2","h":"70000"})");
    EXPECT_EQ(InRegion(o.scene.block), QRect(0, 0, 4, 1080));
}

// A new selection re-fits the region to its aspect once; Quastel says so on
// the debug channel, and re-fits a fixed aspect on every step.
TEST(RoiGeometry, ReFitsAfterASelectionChange)
{
    for (const RoiModel* model : {&M, &Q}) {
        SCOPED_TRACE(model->name);
        const Status status = Typical();
        const RoiContext c = Linked(*model, status);
        RoiScene scene = Started(c, NewScene(*model));
        PutInRegion(scene.block, 0, 0, 720, 486);
        scene = SelectConstraints(c, scene, 2, 0, 0, true).scene;
        PutInRegion(scene.block, 0, 0, 720, 486);
        const RoiOutcome o = SelectConstraints(c, scene, 2, 0, 0, true);
        // The second step sees the selection changed and fits 720:480.
        EXPECT_EQ(InRegion(o.scene.block).size(), QSize(720, 480));
        EXPECT_EQ(o.scene.memory.lastSelection, 2u);
        const std::vector<QString> lines = DebugLines(o);
        if (model->logsConstraintRefit) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], "SelectRoiConstraints in old != current  2 0");
            EXPECT_EQ(lines[1], "SelectRoiConstraints leaving old != current  w0  720  h0  486  w  720  h  480");
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // The same selection and aspect once more: only Quastel re-fits.
        RoiScene again = o.scene;
        PutInRegion(again.block, 0, 0, 720, 486);
        EXPECT_EQ(InRegion(SelectConstraints(c, again, 2, 0, 0, true).scene.block).size(),
                  model->refitsAspectEveryStep ? QSize(720, 480) : QSize(720, 486));
    }
}

// A new selection whose fit leaves the output window as it was (the
// Variable fit keeps the window a client set) still reaches the
// converter's memory: the step's last write carries it.
TEST(RoiGeometry, ASelectionWhoseFitMovesNothingIsWrittenToo)
{
    for (const RoiModel* model : {&M, &Q}) {
        SCOPED_TRACE(model->name);
        const Status status = Typical();
        const RoiContext c = Linked(*model, status);
        RoiScene scene = Started(c, NewScene(*model));
        scene = SelectConstraints(c, scene, kFixedAspect, 0, 0, true).scene;
        scene = SelectConstraints(c, scene, kFreeSelection, 0, 0, true).scene;
        scene = SelectFit(c, scene, kVariable, false).scene;
        PutInRegion(scene.block, 0, 0, 720, 486);
        const QRect window = OutRegion(scene.block);
        const RoiOutcome o = SelectConstraints(c, scene, kFixedAspect, 0, 0, true);
        EXPECT_EQ(InRegion(o.scene.block).size(), QSize(720, 480)) << "refitted to the aspect";
        EXPECT_EQ(OutRegion(o.scene.block), window);
        const std::vector<BlockImage> writes = Writes(o);
        ASSERT_FALSE(writes.empty()) << Actions(o);
        EXPECT_TRUE(writes.back() == o.scene.block) << Actions(o);
    }
}

// Mardex refits a fixed aspect when the selection or the stored index
// changes, never on the first step, and keeps the region for the same
// index. The index is stored before the step, as a client's write stores it.
TEST(RoiGeometry, AFixedAspectIsRefittedWhenItsIndexChanges)
{
    const struct {
        const char* what;
        int aspect;
        QSize expected; // of a 720 x 486 region
    } steps[] = {
        {"the first step keeps the region as read", 1, {720, 486}},
        {"a new selection: refitted to 16:9", 1, {720, 405}},
        {"the same index: kept", 1, {720, 486}},
        {"a new index: refitted to 720:480", 0, {720, 480}},
        {"the same index again: kept", 0, {720, 486}},
    };
    const Status status = Typical();
    const RoiContext c = Linked(M, status);
    // A new wrapper's scene: its first constraint step is still to come.
    RoiScene scene = NewScene(M);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        PutInRegion(scene.block, 0, 0, 720, 486);
        PutU(scene.values, M.Id(Param::CfgInFixedAspectMode), quint32(step.aspect));
        scene = SelectConstraints(c, scene, 2, step.aspect, 0, true).scene;
        EXPECT_EQ(InRegion(scene.block).size(), step.expected);
    }
}

} // namespace
