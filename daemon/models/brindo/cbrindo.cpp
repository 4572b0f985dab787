/*
 * Describes the four-byte register of the Brindo block for RegisterBlock. kFields lists the fields
 * and kBits places each one in the bytes. MakeLayout, given no code table, joins them into the
 * layout the constructor passes on.
 */
#include "brindo/cbrindo.h"

namespace cbrindo {

using F = BrindoField;

constexpr FieldDef kFields[] = {
    Setting("_outputVideoFormat", 0),
    Setting("_outputVideoDeepColor", 0),
    Setting("_outputVideoColorRange", 0),
    Setting("_outputFormat", 0),
    Setting("_outputVideoMode", 0),
    Setting("_outputFrameRate", 0),
    Setting("_outputScaling", 0),
    Setting("_outputSDFormat", 0),
    Setting("_outputHDMIAudioChannels", 0),
    Setting("_outputAnalogAudio", 0),
};
static_assert(sizeof(kFields) / sizeof(kFields[0]) == F::kCount, "one row per field");

// {field, byte, lowest bit, bits}
constexpr FieldBits kBits[] = {
    {F::_outputSDFormat, 0, 2, 1},
    {F::_outputVideoMode, 1, 0, 2},
    {F::_outputVideoFormat, 1, 2, 2},
    {F::_outputVideoDeepColor, 1, 4, 2},
    {F::_outputVideoColorRange, 1, 6, 2},
    {F::_outputHDMIAudioChannels, 2, 0, 2},
    {F::_outputAnalogAudio, 2, 2, 2},
    {F::_outputScaling, 2, 4, 2},
    {F::_outputFrameRate, 3, 0, 4},
    {F::_outputFormat, 3, 4, 4},
};

// Byte 0 holds only _outputSDFormat, at bit 2. Byte 3 splits into the frame rate in bits 0-3 and
// the format in bits 4-7, so a format of 5 reads as 0x50 there.
constexpr BlockLayout kLayout = MakeLayout(4, 0, kFields, kBits);

} // namespace cbrindo

// The body is empty; the layout carries all field handling.
CBrindo::CBrindo(CCmdEngine* owner, UByte fpgaId, UByte blockId)
    : RegisterBlock(owner, fpgaId, blockId, cbrindo::kLayout)
{
}
