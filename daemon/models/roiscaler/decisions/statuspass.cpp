/*
 * Turns one status read into decisions about the input. StatusWaits holds the pass back while the
 * sync countdown runs and the input is unmeasured. SampleStatus reduces the status image to a
 * StatusSample and compares the measured format with memory.lastInSize. WatchInput and UpdateInput
 * read that sample together with the memory flags paramChanged, inputChangeSeen and lastInSize.
 * They queue rereads and choose a follow-up step, and RevertToAuto, RestoreInput or ReapplyInput
 * then carry that step out through the fit and constraint selectors. FinishInput adds the
 * input-text and EDID-name effects, and PublishPass publishes the status and enables or disables
 * the proxies.
 */
#include "roiscaler/decisions/statuspass.h"

#include "roiscaler/decisions/bindings.h"
#include "roiscaler/decisions/blockvalues.h"
#include "roiscaler/decisions/geometry.h"
#include "roiscaler/values/statusbits.h"

namespace roiscaler {

bool StatusWaits(const RoiContext& context, const RoiScene& scene)
{
    // Waits only when all three hold: the model's switch is on, the sync countdown is still
    // positive, and the block shows no measured input.
    return context.model.statusWaitsForInput && scene.memory.syncCountdown > 0 && !InputMeasured(scene.block);
}

StatusSample SampleStatus(const RoiContext& context, const RoiScene& scene)
{
    StatusSample sample;
    sample.inputPresent = IsSet(context.status, status::kInputPresent);
    sample.measured = MeasuredInputFormat(context.status);
    sample.set = SetInputFormat(context.status);
    sample.matches = IsSet(context.status, status::kFormatMatches);
    // Compared with the last recorded size, not with the set format.
    sample.unchanged = scene.memory.lastInSize == sample.measured;
    return sample;
}

RoiOutcome WatchInput(const RoiContext&, RoiScene scene, const StatusSample& sample, bool releaseWatches)
{
    RoiOutcome o(std::move(scene));
    // With no input, or with watches not released, the scene passes through with no effect and no
    // next step.
    if (!sample.inputPresent || !releaseWatches)
        return o;
    RoiMemory& memory = o.scene.memory;
    // Any one of the three counts as stable: the same size as last recorded, the status matches
    // bit, or the measured format equal to the set one.
    const bool stable = sample.unchanged || sample.matches || sample.measured == sample.set;
    if (stable) {
        // The first stable sample records the set format once. Later stable samples add nothing
        // while inputChangeSeen stays set.
        if (!memory.inputChangeSeen) {
            memory.lastInSize = sample.set;
            memory.inputChangeSeen = true;
            o.Add(effect::Reread{3});
            o.Add(effect::RecordModes{});
        }
        return o;
    }
    // Unstable without a client change gets only a reread. With a change, the flag is cleared and
    // the set format becomes the recorded one. Both paths go on to RevertToAuto.
    if (!memory.paramChanged) {
        o.Add(effect::Reread{2});
    } else {
        memory.paramChanged = false;
        memory.lastInSize = sample.set;
        o.Add(effect::Reread{1});
        o.Add(effect::RecordModes{});
    }
    o.next = next::RevertToAuto{};
    return o;
}

RoiOutcome UpdateInput(const RoiContext& context, RoiScene scene, const StatusSample& sample)
{
    const RoiModel& model = context.model;
    RoiOutcome o(std::move(scene));
    ParamValues& values = o.scene.values;
    ProxyGeometry& in = o.scene.in;
    // No input: four placeholder texts are published and no next step is chosen.
    if (!sample.inputPresent) {
        PutS(values, model.Id(Param::ImageInEnabled), Tr(model, "Disconnected"));
        PutS(values, model.Id(Param::ImageInSize), QStringLiteral("0x0"));
        PutS(values, model.Id(Param::ImageInRoi), QStringLiteral("Sel: 0x0"));
        PutS(values, model.Id(Param::ImageInAudio), Tr(model, "No audio"));
        return o;
    }
    // The input as it was: nothing to refresh.
    const QSize raster = MeasuredRaster(context.status);
    const QString text = InputProtocolText(context.status, model.inputWord);
    // Returns with no next step when the proxy already has this raster, is enabled, and already
    // shows the same protocol text.
    if (QSize(in.SourceWidth(), in.SourceHeight()) == raster && in.IsEnabled()
        && values.value(model.Id(Param::ImageInEnabled)).toString() == text)
        return o;

    PutS(values, model.Id(Param::ImageInSize), QStringLiteral("%1x%2").arg(raster.width()).arg(raster.height()));
    PutU(values, model.Id(Param::CfgInScreenW), raster.width());
    PutU(values, model.Id(Param::CfgInScreenH), raster.height());
    // The raster is both published as CfgInScreenW and CfgInScreenH and written into the input
    // proxy, so the two agree before the next step runs.
    in.SetSourceSize(raster.width(), raster.height());

    // Back in the recorded format but not the set one: after a reread the
    // recorded selection returns, or after a client's change the fit
    // reverts; else the stored ones apply again. The input's texts follow.
    if (!sample.matches && sample.measured != sample.set && sample.unchanged) {
        RoiMemory& memory = o.scene.memory;
        if (!memory.paramChanged) {
            o.Add(effect::Reread{5});
            o.next = next::RestoreInput{raster.width(), raster.height()};
        } else {
            memory.lastInSize = sample.set;
            memory.paramChanged = false;
            o.Add(effect::Reread{4});
            o.Add(effect::RecordModes{});
            o.next = next::RevertInput{};
        }
    } else {
        o.next = next::ReapplyInput{};
    }
    return o;
}

RoiOutcome FinishInput(const RoiContext& context, RoiOutcome step)
{
    // InputTexts is added unconditionally; the EDID name is read only for models with the
    // EDIDNameStr parameter.
    step.Add(effect::InputTexts{});
    if (context.model.Has(Param::EDIDNameStr))
        step.Add(effect::ReadEdidName{});
    return step;
}

void PutInputTexts(const RoiContext& context, ParamValues& values)
{
    const RoiModel& model = context.model;
    const UByte* image = context.status;
    // Both alarms need the model's rateAlarms switch. Sync mode wins over the rate alarm, and the
    // protocol text shows only when neither is set.
    const bool sync = model.rateAlarms && IsSet(image, status::kSyncMode);
    const bool exceeds = model.rateAlarms && IsSet(image, status::kRateExceeds);
    PutS(values, model.Id(Param::ImageInEnabled),
         sync ? Tr(model, "Sync mode") : exceeds ? Tr(model, "Exceeds max rate")
                                                  : InputProtocolText(image, model.inputWord));
    // DVI signalling carries no audio.
    const bool audio = model.audioPresentInByte59 ? IsSet(image, status::kAudioPresent)
                                                  : !IsSet(image, status::kDviSignalling);
    PutS(values, model.Id(Param::ImageInAudio),
         !audio ? Tr(model, "No audio")
                : IsSet(image, status::kTwoChannelAudio) ? Tr(model, "Audio 2Ch") : Tr(model, "Audio 8Ch"));
}

RoiOutcome PublishPass(const RoiContext& context, RoiScene scene, const StatusSample& sample,
                       bool inputProxyEnabled)
{
    RoiOutcome o(std::move(scene));
    PublishStatus(context, o.scene.block, o.scene.values);
    // Proxies change only when presence differs from the input proxy's state. The output proxy
    // follows only on models with outputProxyFollowsInput.
    if (sample.inputPresent != inputProxyEnabled) {
        o.scene.in.SetEnabled(sample.inputPresent);
        if (context.model.outputProxyFollowsInput)
            o.scene.out.SetEnabled(sample.inputPresent);
    }
    return o;
}

RoiOutcome RevertToAuto(const RoiContext& context, RoiScene scene)
{
    RoiStep o(std::move(scene));
    o.Add(effect::Debug{QStringLiteral("Revert to auto mode")});
    // Fit mode 0 is published even without a link; only the fit selection itself needs one.
    PutU(o.scene.values, context.model.Id(Param::CfgOutMode), quint32(0));
    if (context.connected)
        o.Then(SelectFit(context, o.scene, 0, false));
    if (context.model.rewritesAfterRevert)
        o.Send(false, true);
    return o;
}

RoiOutcome RestoreInput(const RoiContext& context, RoiScene scene, int width, int height)
{
    const RoiModel& model = context.model;
    RoiStep o(std::move(scene));
    const RoiMemory& memory = o.scene.memory;
    // The three recorded input-mode entries are the selection, the fixed aspect and the fixed
    // size, read before any selector runs.
    const int selection = memory.lastInMode[0];
    const int aspect = memory.lastInMode[1];
    const int size = memory.lastInMode[2];
    const int fit = memory.lastOutMode;
    // The input region is reset to the full raster at 0,0, so the restored constraints start from
    // the whole picture.
    PutInRegion(o.scene.block, 0, 0, width, height);
    PutU(o.scene.values, model.Id(Param::CfgInMode), selection);
    if (model.oneIndexSelection) {
        if (context.connected)
            o.Then(SelectConstraintIndex(context, o.scene, selection, true));
    } else {
        PutU(o.scene.values, model.Id(Param::CfgInFixedAspectMode), aspect);
        PutU(o.scene.values, model.Id(Param::CfgInFixedSizeMode), size);
        if (context.connected)
            o.Then(SelectConstraints(context, o.scene, selection, aspect, size, true));
    }
    // On models with rewritesAfterRevert the block is sent after the constraints and again after
    // the fit, so it can go out twice in one step.
    if (model.rewritesAfterRevert)
        o.Send(false, true);
    PutU(o.scene.values, model.Id(Param::CfgOutMode), fit);
    if (context.connected)
        o.Then(SelectFit(context, o.scene, fit, true));
    if (model.rewritesAfterRevert)
        o.Send(false, true);
    return o;
}

RoiOutcome ReapplyInput(const RoiContext& context, RoiScene scene)
{
    RoiStep o(std::move(scene));
    if (!context.connected)
        return o;
    const RoiModel& model = context.model;
    // Re-applies the currently published CfgInMode and CfgOutMode with the last argument false,
    // unlike RestoreInput, which passes true.
    o.Then(ReapplyConstraint(context, o.scene, int(ValueU(o.scene.values, model.Id(Param::CfgInMode))), false));
    o.Then(SelectFit(context, o.scene, int(ValueU(o.scene.values, model.Id(Param::CfgOutMode))), false));
    return o;
}

} // namespace roiscaler
