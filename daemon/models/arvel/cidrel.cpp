/*
 * Describes the four-byte settings register of the Idrel block for RegisterBlock. kFields names
 * the fields, kBits places each one in the register bytes, and kCodes sends the centre-cut flag
 * through the inverted code table. MakeLayout joins the tables into one constant layout, which the
 * constructor hands over.
 */
#include "arvel/cidrel.h"

#include "blocksupport/fieldcodes.h"

namespace cidrel {

using F = IdrelField;

constexpr FieldDef kFields[] = {
    Setting("_inputVideoFormat", 0),
    Setting("_inputVideoBitDepth", 0),
    Setting("_inputVideoColor", 0),
    Setting("_inputVideoColorRange", 0),
    Setting("_input3G_BMode", 0),
    Setting("_inputForceSingleLink", 0),
    Setting("_outputVideoFormat", 0),
    Setting("_outputVideoBitDepth", 0),
    Setting("_outputVideoColorRange", 0),
    Setting("_outputVideoMode", 0),
    Setting("_output2xHDChannel", 0),
    Setting("_output2KCenterCutIsOn", 1, FieldType::Bool),
    Setting("_outputHDMIAudioChannels", 0),
    Setting("_outputAnalogAudio", 0),
};
// Only the row count is checked, not the order of the rows.
static_assert(sizeof(kFields) / sizeof(kFields[0]) == F::kCount, "one row per field");

// {field, byte, lowest bit, bits}
constexpr FieldBits kBits[] = {
    {F::_inputVideoFormat, 0, 0, 2},
    {F::_inputVideoColor, 0, 2, 2},
    {F::_inputVideoBitDepth, 0, 4, 2},
    {F::_inputVideoColorRange, 0, 6, 1},
    {F::_input3G_BMode, 1, 0, 2},
    {F::_inputForceSingleLink, 1, 2, 1},
    {F::_outputVideoMode, 2, 0, 2},
    {F::_outputVideoFormat, 2, 2, 2},
    {F::_outputVideoBitDepth, 2, 4, 2},
    {F::_outputVideoColorRange, 2, 6, 2},
    {F::_outputHDMIAudioChannels, 3, 0, 2},
    {F::_outputAnalogAudio, 3, 2, 2},
    {F::_output2xHDChannel, 3, 4, 1},
    {F::_output2KCenterCutIsOn, 3, 5, 1},
};

// The centre cut is on when its bit is clear.
constexpr FieldCode kCodes[] = {
    Coded(F::_output2KCenterCutIsOn, RowsOf(fieldcodes::kInverted), 0, RowsOf(fieldcodes::kInverted)),
};

// Four bytes cover kBits' highest byte index, 3. For example, _inputVideoColor at byte 0, bit 2,
// width 2 puts a value of 3 at mask 0x0C of byte 0.
constexpr BlockLayout kLayout = MakeLayout(4, 0, kFields, kBits, RowsOf(kCodes));

} // namespace cidrel

// All field handling comes from the layout; the constructor passes only the owner, the ids and the
// table.
CIdrel::CIdrel(CCmdEngine* owner, UByte fpgaId, UByte blockId)
    : RegisterBlock(owner, fpgaId, blockId, cidrel::kLayout)
{
}
