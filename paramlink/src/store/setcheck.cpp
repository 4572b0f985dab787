#include "store/setcheck.h"

#include <cstdio>

#include "paramlink/descriptortable.h"
#include "store/valuelimit.h"
#include "wire/wireformat.h"

namespace paramlink {

namespace {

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

std::string UnknownIdRefusal(eParam_t id, eConfigID_t configID)
{
    return "config " + std::to_string(configID) + " has no parameter " + idText(id);
}

std::string WrongKindRefusal(eParam_t id, eConfigID_t configID, ValueKind held)
{
    return "parameter " + idText(id) + " of config " + std::to_string(configID) + " holds " + kindName(held);
}

SetCheck CheckSet(const DescriptorTable& table, eConfigID_t configID, eParam_t id, ValueKind kind, size_t length,
                  LengthBound bound)
{
    SetCheck check;
    if (!table.LookupKind(id, check.info)) {
        check.verdict = SetCheck::Verdict::UnknownId;
        check.refusal = UnknownIdRefusal(id, configID);
    } else if (check.info.kind != kind) {
        check.verdict = SetCheck::Verdict::WrongKind;
        check.refusal = WrongKindRefusal(id, configID, check.info.kind);
    } else if (kind != ValueKind::Integer && (bound == LengthBound::Parameter || length > wire::kMaxValueBytes)) {
        // Past the frame's bound the parameter's limit is passed too.
        check.refusal = LengthRefusal(check.info, length, id, configID);
        if (!check.refusal.empty())
            check.verdict = SetCheck::Verdict::TooLong;
    }
    return check;
}

} // namespace paramlink
