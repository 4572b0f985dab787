/*
 * Turns a configuration read into parameter values. Readback first passes the input gate,
 * publishes the identity as an effect, then refreshes the output format, the input selection, the
 * fit and the rest of the block's values. It names the next decision: a fit restore, or a delay
 * clamp. The first pass past the gate is forced, so it rewrites values even when they are
 * unchanged. The other public functions fill the identity, run the follow-up decisions Readback
 * names, or copy the block's mode nibbles into memory.
 */
#include "roiscaler/decisions/readback.h"

#include "roiscaler/decisions/bindings.h"
#include "roiscaler/decisions/blockvalues.h"
#include "roiscaler/decisions/geometry.h"
#include "roiscaler/decisions/settings.h"
#include "roiscaler/values/statusbits.h"
#include "roiscaler/values/tables.h"

namespace roiscaler {

namespace {

using F = RoiField;

// Written when the stored value differs or force is set; true when written.
bool PutChanged(ParamValues& values, quint32 id, quint32 value, bool force)
{
    // Force skips the comparison. For example, with 3 stored, a value of 3 and no force, nothing
    // is written and false comes back.
    if (!force && ValueU(values, id) == value)
        return false;
    PutU(values, id, value);
    return true;
}

void PutTextChanged(ParamValues& values, quint32 id, const QString& text)
{
    if (values.value(id).toString() != text)
        PutS(values, id, text);
}

// The published output format follows the block's codes; an unchanged one
// shows the output window again, and so does every one with held.
void ReadOutputFormat(const RoiContext& context, RoiScene& scene, bool held)
{
    const int index = FindRasterFormat(OutputFormatCode(scene.block), OutputRateCode(scene.block));
    const quint32 id = context.model.Id(Param::OutRoiFormat);
    // A negative index means no raster row matches the block's codes. Then neither the format nor
    // the output window is touched.
    if (index < 0)
        return;
    const bool changed = ValueU(scene.values, id) != quint32(index);
    if (changed)
        PutU(scene.values, id, index);
    // A changed format is only stored here. The window is shown again when the format stayed the
    // same, or for every held readback.
    if (!changed || held)
        ShowOutRegion(context.model, scene);
}

// The input selection from the device code; when it changed (or force),
// the input raster and region are shown again.
void ReadInputMode(const RoiContext& context, RoiScene& scene, bool modesValid, bool force)
{
    const RoiModel& model = context.model;
    // The low nibble of _swStateSelect carries the input selection code and the high nibble the
    // fit. For 0x23 the input code is 3 and the fit is 2.
    const int code = scene.block[F::_swStateSelect] & 0x0F;
    bool written = false;
    if (model.oneIndexSelection) {
        // One-index models publish the raw code, or 0 while the modes do not count.
        written = PutChanged(scene.values, model.Id(Param::CfgInMode), modesValid ? code : 0, force);
    } else {
        const InputMode mode = DecodeInputMode(code);
        written = PutChanged(scene.values, model.Id(Param::CfgInMode), mode.selection, force);
        if (mode.selection == kFixedAspect)
            written |= PutChanged(scene.values, model.Id(Param::CfgInFixedAspectMode), mode.aspect, false);
        if (mode.selection == kFixedSize)
            written |= PutChanged(scene.values, model.Id(Param::CfgInFixedSizeMode), mode.size, false);
    }
    // With nothing changed and no force, the input raster and region stay as last shown.
    if (!written && !force)
        return;
    const InputFormat set = SetInputFormat(context.status);
    // The measured input format is kept in memory as well as published.
    scene.memory.lastInSize = set;
    PutU(scene.values, model.Id(Param::CfgInScreenW), set.width);
    PutU(scene.values, model.Id(Param::CfgInScreenH), set.height);
    scene.in.SetSourceSize(set.width, set.height);
    ShowInRegion(model, scene);
}

// The delays past the output format's limits, to be cut; none when both
// fit.
std::optional<RoiNext> DelaysToCut(const BlockImage& block)
{
    int hDelay = 0, vDelay = 0;
    // DelaysToClamp gives false when both delays are within the format's limits.
    if (!DelaysToClamp(block, hDelay, vDelay))
        return std::nullopt;
    return RoiNext(next::ClampDelays{hDelay, vDelay});
}

} // namespace

void PutIdentity(const RoiContext& context, const RoiIdentity& identity, RoiOutcome& outcome, ReadbackOf of)
{
    const RoiModel& model = context.model;
    ParamValues& values = outcome.scene.values;
    if (!context.connected) {
        const QString unknown = Tr(model, "Unknown");
        // Without a connection, all six identity parameters get the translated "Unknown" and the
        // info tab is skipped.
        for (Param p : {Param::VoruZevezoZerazi, Param::FpgaVersion, Param::DuviRuravodIvoduri, Param::ModuleName,
                        Param::ModuleType, Param::ModuleAssemblyBd})
            PutS(values, model.Id(p), unknown);
        return;
    }
    PutS(values, model.Id(Param::FpgaVersion), identity.fpgaVersion);
    PutS(values, model.Id(Param::DuviRuravodIvoduri), identity.releaseVersion);
    PutS(values, model.Id(Param::VoruZevezoZerazi), identity.serialNumber);
    PutInfoTab(context, identity, outcome, of);
}

void PutInfoTab(const RoiContext& context, const RoiIdentity& identity, RoiOutcome& outcome, ReadbackOf of)
{
    const RoiModel& model = context.model;
    ParamValues& values = outcome.scene.values;
    // Only a read of the converter logs the name. Replays of a held block (BlockHeld) do not.
    if (model.logsInfoTab && of == ReadbackOf::ConverterRead)
        outcome.Add(effect::DebugNamed{QStringLiteral(" UpdateHestraInfoTab name"), identity.moduleName});
    PutTextChanged(values, model.Id(Param::ModuleName), identity.moduleName);
    PutTextChanged(values, model.Id(Param::ModuleType), identity.moduleTypeName);
    PutTextChanged(values, model.Id(Param::ModuleAssemblyBd), identity.boardAssembly);
}

RoiOutcome Readback(const RoiContext& context, RoiScene scene, LinkState link, ReadbackOf of, Shows shows)
{
    const RoiModel& model = context.model;
    RoiOutcome o(std::move(scene));
    RoiMemory& memory = o.scene.memory;
    BlockImage& block = o.scene.block;
    ParamValues& values = o.scene.values;

    bool force = false;
    // With countdown 2 and an idle link, two passes only decrement the countdown and keep the
    // timer running, and the third goes ahead. A busy link skips the decrement and returns further
    // down.
    if (!InputMeasured(block) && memory.syncCountdown > 0) {
        if (!link.busy) {
            --memory.syncCountdown;
            o.Add(effect::StartTimerIfIdle{});
            return o;
        }
    } else if (!memory.inputSynced && !link.busy) {
        force = true;
        memory.inputSynced = true;
    }

    // The identity goes out even when the pass then stops for a missing link or a busy command.
    o.Add(effect::PublishIdentity{of});
    if (!context.connected || !link.linkUp || link.busy)
        return o;

    if (force) {
        // The forced pass clears the seen input change and sets the forced control bits on the
        // block before anything reads it.
        memory.inputChangeSeen = false;
        block.Set(F::_roiCtrl, block[F::_roiCtrl] | kForcedRoiCtrlBits);
    }

    const bool held = shows == Shows::Held;
    ReadOutputFormat(context, o.scene, held);
    const QSize outRaster = OutRaster(block);
    o.scene.out.SetSourceSize(outRaster.width(), outRaster.height());

    // The modes count only while the input matches, on the models that say so.
    const bool modesValid = !model.modesNeedMatchingInput || IsSet(context.status, status::kFormatMatches);
    // A held readback forces the input selection to be shown again, just as the forced pass does.
    ReadInputMode(context, o.scene, modesValid, force || held);

    // While the modes do not count, the fit reads as 0.
    const int fit = modesValid ? (block[F::_swStateSelect] >> 4) & 0x0F : 0;
    const bool refit = PutChanged(values, model.Id(Param::CfgOutMode), quint32(fit), force) && context.connected;

    PublishReadback(context, block, values, force);

    // Once the identity is published: the fit read back, then the delays
    // past the output format's limits cut.
    o.next = refit ? RoiNext(next::Fit{fit}) : DelaysToCut(block);
    return o;
}

RoiOutcome FitReadBack(const RoiContext& context, RoiScene scene, int fit)
{
    // No preferred inset, so the stored window comes back as the block holds it.
    RoiOutcome o = SelectFit(context, std::move(scene), fit, false);
    o.next = DelaysToCut(o.scene.block);
    return o;
}

RoiOutcome ClampDelays(const RoiContext& context, RoiScene scene, int hDelay, int vDelay)
{
    RoiStep o = SetHorizontalDelay(context, std::move(scene), hDelay);
    // The vertical delay starts from the scene the horizontal setter left.
    o.Then(SetVerticalDelay(context, o.scene, vDelay));
    return o;
}

void RecordModes(const RoiModel& model, const BlockImage& block, RoiMemory& memory)
{
    const int swState = block[F::_swStateSelect];
    memory.lastOutMode = (swState >> 4) & 0x0F;
    if (model.oneIndexSelection) {
        // One-index models keep the raw code and zero the aspect and size slots.
        memory.lastInMode[0] = swState & 0x0F;
        memory.lastInMode[1] = 0;
        memory.lastInMode[2] = 0;
        return;
    }
    const InputMode mode = DecodeInputMode(swState & 0x0F);
    memory.lastInMode[0] = int(mode.selection);
    memory.lastInMode[1] = int(mode.aspect);
    memory.lastInMode[2] = int(mode.size);
}

} // namespace roiscaler
