/*
 * Each setter turns one client setting into a change to the converter block. It takes the scene by
 * value and, without a link, hands it back with no send and no effect. Otherwise it edits block
 * fields and returns a step that sends the block and restarts the configuration timer. Rotation,
 * frame delay and the flips share two bits of _swStateSelect2: the half-turn marker and the
 * remembered frame-delay choice. The delay helpers clamp to the limits DelayMax reports for the
 * output format, and the EDID helpers turn raw bytes into a readable name.
 */
#include "roiscaler/decisions/settings.h"

#include <QRegularExpression>

#include <algorithm>

#include "roiscaler/decisions/blockvalues.h"
#include "roiscaler/values/colorspace.h"

namespace roiscaler {

namespace {

using F = RoiField;

// Values written to _rotation for client choices 1 and 3. Choice 0 writes 0, and 180 degrees also
// keeps _rotation at 0, with both flips inverted under the marker.
const int kRotation90 = 2;
const int kRotation270 = 3;

// The block changed: it goes out (streamed first when stream is set) and
// the configuration timer restarts.
RoiStep StepChanged(RoiScene scene, bool stream)
{
    // The send is queued before RestartTimer, so the effects list the write ahead of the timer
    // restart.
    RoiStep outcome(std::move(scene));
    outcome.Send(stream, true);
    outcome.Add(effect::RestartTimer{});
    return outcome;
}

// No send and no effect: the scene passes through as it came.
RoiStep StepUnchanged(RoiScene scene)
{
    return RoiStep(std::move(scene));
}

// Undoes a 180-degree rotation: the marker goes, the flips come back.
void LeaveHalfTurn(BlockImage& block, int state2)
{
    // With the marker clear this returns at once, so the 0, 90 and 270 cases can call it whether
    // or not a half turn was active.
    if (!(state2 & kHalfTurnMarker))
        return;
    block.Set(F::_swStateSelect2, state2 & ~kHalfTurnMarker);
    // These inversions cancel the ones SetRotation made when it entered the half turn, leaving the
    // flips as the client last chose them.
    block.Set(F::_horizontalFlip, !block[F::_horizontalFlip]);
    block.Set(F::_verticalFlip, !block[F::_verticalFlip]);
}

// A flip as the client sees it (relative to a 180-degree rotation); turning
// it off applies the chosen frame delay.
RoiOutcome SetFlip(const RoiContext& context, RoiScene scene, int flipField, int value)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    BlockImage& block = scene.block;
    const int state2 = block[F::_swStateSelect2];
    // Under the marker the stored flip is the opposite of the request. With the marker set, value
    // 1 stores 0, because the half turn has already inverted that flip.
    block.Set(flipField, (state2 & kHalfTurnMarker) ? value == 0 : value != 0);
    // Only turning a flip off touches _frameDelay, restoring it from the remembered choice bit.
    // Turning one on leaves _frameDelay as it was.
    if (value == 0)
        block.Set(F::_frameDelay, (state2 & kFrameDelayChoice) != 0);
    return StepChanged(std::move(scene), true);
}

} // namespace

RoiOutcome SetSmpteRange(const RoiContext& context, RoiScene scene, int value)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    // Only 1 selects SMPTE range; 0, 2 or any other value clears it.
    scene.block.Set(F::_isSmpte, value == 1);
    return StepChanged(std::move(scene), true);
}

RoiOutcome SetEdgeFiltering(const RoiContext& context, RoiScene scene, bool on)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    // The field holds sharp blanking, the inverse of filtering, so turning filtering on writes 0.
    scene.block.Set(F::_sharpBlanking, !on);
    return StepChanged(std::move(scene), true);
}

RoiOutcome SetFlickerFiltering(const RoiContext& context, RoiScene scene, bool on)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    scene.block.Set(F::_flickerFiltering, on);
    return StepChanged(std::move(scene), true);
}

RoiOutcome SetBackgroundColor(const RoiContext& context, RoiScene scene, const QString& colorText)
{
    // An empty text returns before conversion, so the stored colour components stay as they were.
    if (!context.connected || colorText.isEmpty())
        return StepUnchanged(std::move(scene));
    UByte y = 0, cb = 0, cr = 0;
    // The conversion depends on IsHdOutput, so the same text can give different Y, Cb and Cr for
    // HD and non-HD outputs.
    ColorTextToYCbCr(colorText, y, cb, cr, IsHdOutput(scene.block));
    scene.block.Set(F::_backColorY, y);
    scene.block.Set(F::_backColorCb, cb);
    scene.block.Set(F::_backColorCr, cr);
    // Whether the block is streamed first depends on the model's backgroundStreams switch.
    return StepChanged(std::move(scene), context.model.backgroundStreams);
}

RoiOutcome SetRotation(const RoiContext& context, RoiScene scene, int value)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    BlockImage& block = scene.block;
    // Read once before any change. LeaveHalfTurn gets this snapshot, so it acts on the marker as
    // it stood before this call.
    const int state2 = block[F::_swStateSelect2];
    switch (value) {
    case 0:
        block.Set(F::_rotation, 0);
        // 0 degrees restores the frame delay from the choice bit, 90 forces it off, and 270 leaves
        // _frameDelay untouched.
        block.Set(F::_frameDelay, (state2 & kFrameDelayChoice) != 0);
        LeaveHalfTurn(block, state2);
        break;
    case 1:
        block.Set(F::_rotation, kRotation90);
        block.Set(F::_frameDelay, 0);
        LeaveHalfTurn(block, state2);
        break;
    case 2:
        // Already turned: inverting the flips again would undo the turn
        // while the marker still shows it.
        if (state2 & kHalfTurnMarker)
            break;
        block.Set(F::_swStateSelect2, state2 | kHalfTurnMarker);
        block.Set(F::_horizontalFlip, !block[F::_horizontalFlip]);
        block.Set(F::_verticalFlip, !block[F::_verticalFlip]);
        block.Set(F::_rotation, 0);
        break;
    case 3:
        block.Set(F::_rotation, kRotation270);
        LeaveHalfTurn(block, state2);
        break;
    // A value outside 0 to 3 changes no field but still reaches StepChanged below, so the block is
    // sent and the timer restarted anyway.
    default:
        break;
    }
    return StepChanged(std::move(scene), context.model.rotationStreams);
}

RoiOutcome SetFrameDelay(const RoiContext& context, RoiScene scene, int value)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    BlockImage& block = scene.block;
    const int state2 = block[F::_swStateSelect2];
    // The choice is recorded even when it cannot take effect now, so a later return to 0 degrees
    // or a flip turned off can restore it.
    block.Set(F::_swStateSelect2, value != 0 ? state2 | kFrameDelayChoice : state2 & ~kFrameDelayChoice);
    const int rotation = block[F::_rotation];
    // The delay applies only to an unrotated, unflipped block without the half turn. A rotation
    // field of 1 counts as unrotated here and is reset to 0.
    if ((rotation == 0 || rotation == 1) && !block[F::_horizontalFlip] && !block[F::_verticalFlip]
        && !(state2 & kHalfTurnMarker)) {
        block.Set(F::_frameDelay, value != 0);
        block.Set(F::_rotation, 0);
    }
    return StepChanged(std::move(scene), true);
}

RoiOutcome SetHorizFlip(const RoiContext& context, RoiScene scene, int value)
{
    return SetFlip(context, std::move(scene), F::_horizontalFlip, value);
}

RoiOutcome SetVertFlip(const RoiContext& context, RoiScene scene, int value)
{
    return SetFlip(context, std::move(scene), F::_verticalFlip, value);
}

RoiOutcome SetEdid(const RoiContext& context, RoiScene scene, int value)
{
    // Needs both a link and the model's EDIDFlowThru parameter; otherwise nothing changes.
    if (!context.connected || !context.model.Has(Param::EDIDFlowThru))
        return StepUnchanged(std::move(scene));
    scene.block.Set(F::_edidSwitch, value == 1);
    RoiOutcome outcome(std::move(scene));
    // Send(false, true) with no RestartTimer and no streaming first, unlike StepChanged.
    outcome.Send(false, true);
    return outcome;
}

RoiOutcome SetGenlockSource(const RoiContext& context, RoiScene scene, int value)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    // Only the value's two low bits go into bits 1 and 2; the other bits are kept. For example,
    // field 0x41 with value 3 gives 0x41 & ~0x06 = 0x41, then 0x41 | 0x06 = 0x47.
    scene.block.Set(F::_genLockCtrl, (scene.block[F::_genLockCtrl] & ~0x06) | (value & 0x03) << 1);
    return StepChanged(std::move(scene), context.model.genlockSourceStreams);
}

RoiStep SetHorizontalDelay(const RoiContext& context, RoiScene scene, int value)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    // The clamped delay is masked to its low 16 bits before it is stored.
    scene.block.Set(F::_horizontalDelay, ValidHDelay(scene.block, value) & 0xFFFF);
    return StepChanged(std::move(scene), true);
}

RoiStep SetVerticalDelay(const RoiContext& context, RoiScene scene, int value)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    scene.block.Set(F::_verticalDelay, ValidVDelay(scene.block, value) & 0xFFFF);
    return StepChanged(std::move(scene), true);
}

RoiOutcome SetAudio(const RoiContext& context, RoiScene scene, int value)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    // 1 sets bits 2 and 6 and clears bit 7. 2 sets bit 2 and clears bits 6 and 7. 3 only sets bit
    // 7. Any other value clears all three. Bits outside these are kept.
    int control = scene.block[F::_audioControl];
    switch (value) {
    case 1:
        control = (control & ~kAudioBit7) | kAudioBit2 | kAudioBit6;
        break;
    case 2:
        control = (control & ~(kAudioBit6 | kAudioBit7)) | kAudioBit2;
        break;
    case 3:
        control |= kAudioBit7;
        break;
    default:
        control &= ~(kAudioBit2 | kAudioBit6 | kAudioBit7);
        break;
    }
    scene.block.Set(F::_audioControl, control);
    return StepChanged(std::move(scene), true);
}

RoiOutcome SetAnalogMap(const RoiContext& context, RoiScene scene, int value)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    // The value's two low bits land in bits 3 and 4 (mask 0x18). For example, value 2 sets 0x10
    // and clears 0x08.
    scene.block.Set(F::_audioControl, (scene.block[F::_audioControl] & ~0x18) | (value & 0x03) << 3);
    return StepChanged(std::move(scene), true);
}

RoiOutcome SetAudioConversion(const RoiContext& context, RoiScene scene, int value)
{
    if (!context.connected)
        return StepUnchanged(std::move(scene));
    const int control = scene.block[F::_audioControl];
    scene.block.Set(F::_audioControl, value != 0 ? control | kAudioConversionBit : control & ~kAudioConversionBit);
    return StepChanged(std::move(scene), true);
}

RoiOutcome SetModuleName(const RoiContext& context, RoiScene scene, const QString& name)
{
    // The block is not changed. With a link the only result is the WriteModuleName effect; without
    // one the outcome carries no effect at all.
    RoiOutcome outcome(std::move(scene));
    if (context.connected)
        outcome.Add(effect::WriteModuleName{name});
    return outcome;
}

int ValidHDelay(const BlockImage& block, int delay)
{
    // Both start at -1, and a limit still at -1 after DelayMax counts as none. With hMax 100, a
    // delay of 250 gives 100 and a delay of 40 gives 40.
    int hMax = -1, vMax = -1;
    DelayMax(block, hMax, vMax);
    // No limits for the format, or a negative delay (an unsigned value past
    // int range): 0.
    if (hMax == -1 || delay < 0)
        return 0;
    return hMax < delay ? hMax : delay;
}

int ValidVDelay(const BlockImage& block, int delay)
{
    int hMax = -1, vMax = -1;
    DelayMax(block, hMax, vMax);
    // The vertical counterpart, using vMax in the same way.
    if (vMax == -1 || delay < 0)
        return 0;
    return vMax < delay ? vMax : delay;
}

bool DelaysToClamp(const BlockImage& block, int& hDelay, int& vDelay)
{
    int hMax = -1, vMax = -1;
    // Unlike ValidHDelay, this goes by DelayMax's return value rather than by a -1 limit.
    if (!DelayMax(block, hMax, vMax))
        return false;
    const int h = block[F::_horizontalDelay];
    const int v = block[F::_verticalDelay];
    // When either delay is too big, both outputs are written and the fitting one keeps its value.
    // For example, h 500 with max 400 and v 10 with max 300 give 400 and 10.
    if (h <= hMax && v <= vMax)
        return false;
    hDelay = std::min(h, hMax);
    vDelay = std::min(v, vMax);
    return true;
}

QString EdidName(const UByte* bytes, int count)
{
    int length = 0;
    // Stops at the first zero byte or at count, whichever comes first, so a name filling all count
    // bytes is read without a terminator.
    while (length < count && bytes[length] != 0)
        ++length;
    QString name = QString::fromLatin1(reinterpret_cast<const char*>(bytes), length);
    // Removes every character outside space to tilde, including Latin-1 bytes from 0x80 up.
    // simplified() then trims the ends and collapses runs of white space to one space.
    name.remove(QRegularExpression(QStringLiteral("[^ -~]")));
    return name.simplified();
}

QString DefaultEdidName()
{
    // A fixed text returned as is; nothing is read from the device.
    return QStringLiteral("Velora Mardex");
}

} // namespace roiscaler
