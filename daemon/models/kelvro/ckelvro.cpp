/*
 * Lays out the Kelvro block: the shared embedder status fields followed by seven settings with
 * their defaults, and the settings' bit positions in bytes 4 and 5. CKelvro hands this layout,
 * with the embedder status map, to its status-decoding base.
 */
#include "kelvro/ckelvro.h"

namespace ckelvro {

using F = KelvroField;

constexpr FieldDef kSettings[] = {
    Setting("_disEmbChannels", 0),
    Setting("_embChannels", 0),
    Setting("_ch12Embed", 1),
    Setting("_ch34Embed", 1),
    Setting("_audLevel", 0),
    Setting("_linkAB", 0),
    Setting("_incomingEmbedded", 1),
};
constexpr auto kFields = Joined(kEmbedderStatusFields, kSettings);
// Fails the build unless the joined table has exactly one row per KelvroField.
static_assert(kFields.size() == F::kCount, "one row per field");

// {field, byte, lowest bit, bits}; byte n is register n + 3.
constexpr FieldBits kBits[] = {
    {F::_ch12Embed, 4, 0, 1},
    {F::_ch34Embed, 4, 1, 1},
    {F::_embChannels, 4, 4, 2},
    {F::_disEmbChannels, 4, 6, 2},
    {F::_incomingEmbedded, 5, 0, 1},
    {F::_linkAB, 5, 1, 1},
    {F::_audLevel, 5, 4, 2},
};

// Built at compile time from the joined fields and the bit rows above.
constexpr BlockLayout kLayout = MakeLayout(13, 3, kFields, kBits);

} // namespace ckelvro

CKelvro::CKelvro(CCmdEngine* owner, UByte fpgaId, UByte blockId)
    : StatusDecodingBlock(owner, fpgaId, blockId, ckelvro::kLayout, kEmbedderStatus)
{
}
