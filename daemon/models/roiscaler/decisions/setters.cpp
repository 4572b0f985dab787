// The coordinate setters, centring, select-all, the output format and the
// region texts, and how the regions are shown.
#include "roiscaler/decisions/geometry.h"

#include <algorithm>

#include "roiscaler/decisions/blockvalues.h"
#include "roiscaler/decisions/geometry_steps.h"
#include "roiscaler/values/mapping.h"
#include "roiscaler/values/regiontext.h"
#include "roiscaler/values/tables.h"

namespace roiscaler {

using namespace steps;

namespace {

using F = RoiField;

// An outcome with the scene as given, no effects and no next decision. Setters return this when
// disconnected or when their input is refused.
RoiOutcome Unchanged(RoiScene scene)
{
    return RoiOutcome(std::move(scene));
}

bool ReadRegion(const QString& text, int& x, int& y, int& w, int& h)
{
    // The && stops at the first key that does not parse, and the callers then leave the scene
    // unchanged.
    return ParseScreenProxy(text, QStringLiteral("x"), x) && ParseScreenProxy(text, QStringLiteral("y"), y)
           && ParseScreenProxy(text, QStringLiteral("w"), w) && ParseScreenProxy(text, QStringLiteral("h"), h);
}

// An input coordinate setter: the block's field from the value, sent; the
// width and height run the fit step after.
RoiOutcome SetInField(const RoiContext& context, RoiScene scene, int field, int value, bool refits)
{
    // While disconnected, nothing is set, sent or published.
    if (!context.connected)
        return Unchanged(std::move(scene));
    RoiOutcome o(std::move(scene));
    o.scene.block.Set(field, value);
    // The block is streamed and written before the fit step, so these sends carry the coordinate
    // as set. Whatever Fit changes afterwards comes later in the effect list.
    o.Send(true, true);
    ShowInRegion(context.model, o.scene);
    if (refits)
        Fit(context, o, StoredFit(context, o.scene), false);
    // Every connected setter ends by restarting the configuration timer, so the timer counts from
    // the latest change.
    o.Add(effect::RestartTimer{});
    return o;
}

// A side of the input region; a fixed aspect drags the other side along.
RoiOutcome SetInSide(const RoiContext& context, RoiScene scene, bool width, int value)
{
    if (!context.connected)
        return Unchanged(std::move(scene));
    ProxyGeometry& in = scene.in;
    // The proxy clamps the side before either path below uses it.
    const int side = width ? in.ClampWidth(value) : in.ClampHeight(value);
    if (in.ConstraintMode() != ProxyGeometry::kFixedAspect)
        return SetInField(context, std::move(scene), width ? F::_inputActivePixels : F::_inputActiveLines, side, true);
    // With a fixed aspect, the proxy's edge is dragged by the difference between the clamped side
    // and the current one. For example, a width of 640 clamped to 720 drags the right edge by 80.
    // The proxy's width and height are then read back for the block.
    if (width)
        in.BeginDrag(ProxyGeometry::kRightEdge, side - in.RoiWidth(), 0);
    else
        in.BeginDrag(ProxyGeometry::kBottomEdge, 0, side - in.RoiHeight());
    // The width is only set here; SetInField then sets the height and sends the block carrying
    // both sides.
    scene.block.Set(F::_inputActivePixels, in.RoiWidth());
    return SetInField(context, std::move(scene), F::_inputActiveLines, in.RoiHeight(), true);
}

// An output coordinate setter: through the fit step, which keeps it only
// for a variable window.
RoiOutcome SetOutField(const RoiContext& context, RoiScene scene, int field, int value)
{
    if (!context.connected)
        return Unchanged(std::move(scene));
    RoiOutcome o(std::move(scene));
    o.scene.block.Set(field, value);
    // The block is always written, but streamed only on models with outputSettersStream.
    o.Send(context.model.outputSettersStream, true);
    Fit(context, o, StoredFit(context, o.scene), false);
    o.Add(effect::RestartTimer{});
    return o;
}

// A region's fields in the block: width, height, x, y.
struct RegionFields {
    int w, h, x, y;
};
const RegionFields kInFields = {F::_inputActivePixels, F::_inputActiveLines, F::_inputHStartOffset,
                                F::_inputVStartOffset};
const RegionFields kOutFields = {F::_outputActivePixels, F::_outputActiveLines, F::_outputHStartOffset,
                                 F::_outputVStartOffset};

// The region centred in its raster (from its edge when larger), sent and
// shown; a change counts as a client's.
RoiOutcome Centre(const RoiContext& context, RoiScene scene, QSize raster, const RegionFields& fields,
                  void (*show)(const RoiModel&, RoiScene&, int, int, int, int))
{
    // Centre does not check the link, unlike the coordinate setters.
    RoiOutcome o(std::move(scene));
    BlockImage& block = o.scene.block;
    // A centring counts as a parameter event for the memory, as a client's change would.
    o.scene.memory.paramChanged = true;
    const int w = block[fields.w];
    const int h = block[fields.h];
    // Only the offsets move; the width and height are kept from the block.
    const int x = CentredOffset(raster.width(), w);
    const int y = CentredOffset(raster.height(), h);
    block.Set(fields.x, x);
    block.Set(fields.y, y);
    o.Send(true, true);
    // The show function receives the new offsets with the kept size, so the published values and
    // the proxy follow the block.
    show(context.model, o.scene, x, y, w, h);
    o.Add(effect::RestartTimer{});
    return o;
}

} // namespace

void ShowInRegion(const RoiModel& model, RoiScene& scene, int x, int y, int w, int h)
{
    // Negative coordinates are published as 0 through PutU.
    PutU(scene.values, model.Id(Param::CfgInX), x);
    PutU(scene.values, model.Id(Param::CfgInY), y);
    PutU(scene.values, model.Id(Param::CfgInW), w);
    PutU(scene.values, model.Id(Param::CfgInH), h);
    scene.in.SetRoi(x, y, w, h);
    // The selection text is the size alone; a 1280 by 720 region shows "Sel:1280x720".
    PutS(scene.values, model.Id(Param::ImageInRoi), QStringLiteral("Sel:%1x%2").arg(w).arg(h));
}

void ShowInRegion(const RoiModel& model, RoiScene& scene)
{
    const QRect r = InRegion(scene.block);
    ShowInRegion(model, scene, r.x(), r.y(), r.width(), r.height());
}

void ShowOutRegion(const RoiModel& model, RoiScene& scene, int x, int y, int w, int h)
{
    PutU(scene.values, model.Id(Param::CfgOutX), x);
    PutU(scene.values, model.Id(Param::CfgOutY), y);
    PutU(scene.values, model.Id(Param::CfgOutW), w);
    PutU(scene.values, model.Id(Param::CfgOutH), h);
    // The fit is read from the published CfgOutMode, not from the block, so that value must
    // already be in the scene's values.
    const int fit = int(ValueU(scene.values, model.Id(Param::CfgOutMode)));
    PutS(scene.values, model.Id(Param::ImageSdiOutFit), Tr(model, FitName(fit)));
    // The label colour is 1 for Auto Scale and 2 for any other fit.
    PutU(scene.values, model.Id(Param::OutScalingLabelColor), fit == kAutoScale ? 1 : 2);
    // The proxy's region is cut to its source, while the published values are not cut. For
    // example, x -8 and w 2000 on a 1920-wide source give proxy x 0 and w 1920.
    scene.out.SetRoi(std::max(x, 0), std::max(y, 0), std::min(w, scene.out.SourceWidth()),
                     std::min(h, scene.out.SourceHeight()));
}

void ShowOutRegion(const RoiModel& model, RoiScene& scene)
{
    const QRect r = OutRegion(scene.block);
    ShowOutRegion(model, scene, r.x(), r.y(), r.width(), r.height());
}

RoiOutcome SetInX(const RoiContext& context, RoiScene scene, int x)
{
    // Offsets do not run the fit step (refits is false); only the sides do.
    const int clamped = scene.in.ClampX(x);
    return SetInField(context, std::move(scene), F::_inputHStartOffset, clamped, false);
}

RoiOutcome SetInY(const RoiContext& context, RoiScene scene, int y)
{
    const int clamped = scene.in.ClampY(y);
    return SetInField(context, std::move(scene), F::_inputVStartOffset, clamped, false);
}

RoiOutcome SetInWidth(const RoiContext& context, RoiScene scene, int w)
{
    return SetInSide(context, std::move(scene), true, w);
}

RoiOutcome SetInHeight(const RoiContext& context, RoiScene scene, int h)
{
    return SetInSide(context, std::move(scene), false, h);
}

RoiOutcome SetOutX(const RoiContext& context, RoiScene scene, int x)
{
    // Each output setter clamps with the output proxy before the fit step.
    const int clamped = scene.out.ClampX(x);
    return SetOutField(context, std::move(scene), F::_outputHStartOffset, clamped);
}

RoiOutcome SetOutY(const RoiContext& context, RoiScene scene, int y)
{
    const int clamped = scene.out.ClampY(y);
    return SetOutField(context, std::move(scene), F::_outputVStartOffset, clamped);
}

RoiOutcome SetOutWidth(const RoiContext& context, RoiScene scene, int w)
{
    const int clamped = scene.out.ClampWidth(w);
    return SetOutField(context, std::move(scene), F::_outputActivePixels, clamped);
}

RoiOutcome SetOutHeight(const RoiContext& context, RoiScene scene, int h)
{
    const int clamped = scene.out.ClampHeight(h);
    return SetOutField(context, std::move(scene), F::_outputActiveLines, clamped);
}

RoiOutcome CenterIn(const RoiContext& context, RoiScene scene)
{
    // The input is centred in the measured raster taken from the status image.
    return Centre(context, std::move(scene), MeasuredRaster(context.status), kInFields, ShowInRegion);
}

RoiOutcome CenterOut(const RoiContext& context, RoiScene scene)
{
    // The raster is read from the block before the scene is moved into Centre.
    const QSize raster = OutRaster(scene.block);
    return Centre(context, std::move(scene), raster, kOutFields, ShowOutRegion);
}

RoiOutcome SelectAllIn(const RoiContext& context, RoiScene scene)
{
    RoiOutcome o(std::move(scene));
    const QSize raster = MeasuredRaster(context.status);
    QRect roi(QPoint(0, 0), raster);
    // With a fixed aspect, the selection becomes the rectangle FitRectToAspect gives for the
    // proxy's constraint within the raster. Otherwise it is the whole raster.
    if (o.scene.in.ConstraintMode() == ProxyGeometry::kFixedAspect) {
        int cw = 0, ch = 0;
        o.scene.in.GetConstraint(&cw, &ch);
        QRect fitted;
        FitRectToAspect(cw, ch, raster.width(), raster.height(), &fitted);
        // QRect's right() and bottom() are inclusive, hence the +1 when turning them back into a
        // width and height.
        roi =
            QRect(fitted.left(), fitted.top(), fitted.right() - fitted.left() + 1, fitted.bottom() - fitted.top() + 1);
    }
    PutInRegion(o.scene.block, roi.x(), roi.y(), roi.width(), roi.height());
    o.Send(true, true);
    ShowInRegion(context.model, o.scene);
    Fit(context, o, StoredFit(context, o.scene), false);
    o.Add(effect::RestartTimer{});
    return o;
}

RoiOutcome SetOutputFormat(const RoiContext& context, RoiScene scene, int index)
{
    const RasterFormat* row = RasterFormatAt(index);
    // An index with no format row gives a null row and leaves the scene unchanged.
    if (!context.connected || !row)
        return Unchanged(std::move(scene));
    RoiOutcome o(std::move(scene));
    BlockImage& block = o.scene.block;
    // The format code goes 4 bits above the rate code; rate 3 with format 2 gives 0x23.
    block.Set(F::_sdiOutVideoCtrl, row->rateCode | row->formatCode << 4);
    const QSize raster(row->width, row->height);

    // The stored input mode's constraint is applied before the output region is mapped into the
    // new raster.
    ConstrainStored(context, o, int(Stored(context, o.scene, Param::CfgInMode)), false);

    const int fit = StoredFit(context, o.scene);
    // A Variable fit maps from the current output region; any other fit maps from the input
    // region.
    const QRect source = fit == kVariable ? OutRegion(block) : InRegion(block);
    QRect out = OutRegion(block);
    OutputMapping(fit, source.x(), source.y(), source.width(), source.height(), MeasuredRaster(context.status),
                  raster, out);
    PutOutRegion(block, out.left(), out.top(), out.right() - out.left() + 1, out.bottom() - out.top() + 1);
    // The block is always written, but streamed only where the model's outputFormatStreams holds.
    o.Send(context.model.outputFormatStreams, true);

    // The proxy takes the new raster before ShowOutRegion, so the shown region is cut to that
    // raster.
    o.scene.out.SetSourceSize(raster.width(), raster.height());
    ShowOutRegion(context.model, o.scene);
    o.Add(effect::DelayAvailability{});
    // The readback comes after the sends, so it reads the block with the new format.
    o.Add(effect::Readback{});
    o.Add(effect::RestartTimer{});
    return o;
}

RoiOutcome SetInRegionText(const RoiContext& context, RoiScene scene, const QString& text)
{
    // A region text is taken only in free constraint mode; in any other mode it is ignored.
    if (!context.connected || scene.in.ConstraintMode() != ProxyGeometry::kFree)
        return Unchanged(std::move(scene));
    int x = 0, y = 0, w = 0, h = 0;
    if (!ReadRegion(text, x, y, w, h))
        return Unchanged(std::move(scene));
    RoiOutcome o(std::move(scene));
    o.scene.in.ClipRoi(&x, &y, &w, &h);
    PutInRegion(o.scene.block, x, y, w, h);
    // Streamed but not written: configuration memory is left for the timer's pass.
    o.Send(true, false);
    ShowInRegion(context.model, o.scene);
    // The proxy text is rebuilt from the values ShowInRegion just published (last argument 0 here,
    // 1 for the output).
    PutS(o.scene.values, context.model.Id(Param::InScreenProxy),
         ScreenProxyText(o.scene.values, context.model.idBase, 0));
    o.Add(effect::RestartTimer{});
    return o;
}

RoiOutcome SetOutRegionText(const RoiContext& context, RoiScene scene, const QString& text)
{
    // Output region text is taken only under the Variable fit.
    if (!context.connected || StoredFit(context, scene) != kVariable)
        return Unchanged(std::move(scene));
    int x = 0, y = 0, w = 0, h = 0;
    if (!ReadRegion(text, x, y, w, h))
        return Unchanged(std::move(scene));
    RoiOutcome o(std::move(scene));
    o.scene.out.ClipRoi(&x, &y, &w, &h);
    // When the clipped region matches the block's, nothing is sent or shown; only the timer
    // restarts.
    if (QRect(x, y, w, h) == OutRegion(o.scene.block)) {
        o.Add(effect::RestartTimer{});
        return o;
    }
    PutOutRegion(o.scene.block, x, y, w, h);
    o.Send(true, false);
    ShowOutRegion(context.model, o.scene);
    PutS(o.scene.values, context.model.Id(Param::OutScreenProxy),
         ScreenProxyText(o.scene.values, context.model.idBase, 1));
    o.Add(effect::RestartTimer{});
    return o;
}

} // namespace roiscaler
