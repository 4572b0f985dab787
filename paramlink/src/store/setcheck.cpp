/*
 * Performs the shared pre-set check in order: the id must be in the table, the kind must match,
 * and then either the integer or the length is tested. The first failing step sets the verdict and
 * its refusal text. Lookups use LookupHeld only when held integers will be checked, so the
 * descriptor's held set is resolved just then. Refusals name the parameter through ParamText,
 * which falls back to the hex id.
 */
#include "store/setcheck.h"

#include <cstdio>

#include "paramlink/descriptortable.h"
#include "store/heldvalue.h"
#include "store/valuelimit.h"
#include "values/readresult.h"
#include "wire/wireformat.h"

namespace paramlink {

namespace {

// Eight uppercase hex digits with the 0x prefix fit the 16-byte buffer with its terminator.
std::string idText(eParam_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(id));
    return text;
}

const char* kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Integer:
        return "an integer";
    case ValueKind::String:
        return "a string";
    case ValueKind::Data:
        return "data";
    }
    return "?";
}

} // namespace

std::string ParamText(const DescriptorTable& table, eParam_t id)
{
    const std::string name = table.GetParamIDName(id);
    return "parameter " + (name.empty() ? idText(id) : name);
}

std::string UnknownIdRefusal(eParam_t id, eConfigID_t configID)
{
    return "config " + std::to_string(configID) + " has no parameter " + idText(id);
}

std::string ClientTableRefusal(eParam_t id, eConfigID_t configID)
{
    return "this client's table for config " + std::to_string(configID) + " has no parameter " + idText(id) + " " +
           FillClientTableHint(configID);
}

std::string WrongKindRefusal(const std::string& param, eConfigID_t configID, ValueKind held)
{
    return param + " of config " + std::to_string(configID) + " holds " + kindName(held);
}

SetCheck CheckSet(const DescriptorTable& table, eConfigID_t configID, eParam_t id, ValueKind kind,
                  std::int32_t intValue, size_t length, LengthBound lengthBound, IntegerBound integerBound)
{
    SetCheck check;
    // The held integers are needed only for an integer under the Held bound; every other case
    // needs just the kind, default and limit.
    const bool found = integerBound == IntegerBound::Held && kind == ValueKind::Integer
                           ? table.LookupHeld(id, check.info)
                           : table.LookupKind(id, check.info);
    if (!found) {
        check.verdict = SetCheck::Verdict::UnknownId;
        // The Frame bound marks a client config, so a missing id is blamed on the client's own
        // table, with the hint on filling it.
        check.refusal =
            lengthBound == LengthBound::Frame ? ClientTableRefusal(id, configID) : UnknownIdRefusal(id, configID);
    } else if (check.info.kind != kind) {
        check.verdict = SetCheck::Verdict::WrongKind;
        check.refusal = WrongKindRefusal(ParamText(table, id), configID, check.info.kind);
    } else if (kind == ValueKind::Integer) {
        // Under the Any bound an integer is taken whatever its value.
        if (integerBound == IntegerBound::Held && !HoldsInteger(check.info, intValue)) {
            check.refusal = NotHeldRefusal(check.info, intValue, ParamText(table, id), configID);
            check.verdict = SetCheck::Verdict::NotHeld;
        }
    } else if (lengthBound == LengthBound::Parameter || length > wire::kMaxValueBytes) {
        // Past the frame's bound the parameter's limit is passed too.
        if (length > ValueLimit(check.info)) {
            check.refusal = LengthRefusal(check.info, length, ParamText(table, id), configID);
            check.verdict = SetCheck::Verdict::TooLong;
        }
    }
    return check;
}

} // namespace paramlink
