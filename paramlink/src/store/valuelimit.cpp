/*
 * Computes how many bytes a value may hold and the refusal for a longer one. The limit is the
 * frame bound for integers or for a descriptor without MaxLength. Otherwise it is MaxLength raised
 * to kLengthFloor and capped at the frame bound, so MaxLength 20 gives 8192.
 */
#include "store/valuelimit.h"

#include <algorithm>

#include "wire/wireformat.h"

namespace paramlink {

size_t ValueLimit(const DescriptorKindInfo& info)
{
    if (info.kind == ValueKind::Integer)
        return wire::kMaxValueBytes;
    if (!info.hasMaxLength)
        return wire::kMaxValueBytes;
    return std::min(wire::kMaxValueBytes, std::max(kLengthFloor, size_t(info.maxLength)));
}

std::string LengthRefusal(const DescriptorKindInfo& info, size_t length, const std::string& param,
                          eConfigID_t configID)
{
    const size_t limit = ValueLimit(info);
    // An integer, or a length within the limit, gives an empty string, meaning no refusal.
    if (info.kind == ValueKind::Integer || length <= limit)
        return std::string();
    return "a value of " + std::to_string(length) + " bytes for " + param + " of config " + std::to_string(configID) +
           " is too long (at most " + std::to_string(limit) + ")";
}

} // namespace paramlink
