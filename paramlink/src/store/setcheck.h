// The one check of a set before a value is kept or sent: the config's
// table holds the id, with the kind the set gives, and a string or data
// value fits. This process's store and a socket config both make it, so
// they refuse alike and in the same words.
#ifndef PARAMLINK_SETCHECK_H
#define PARAMLINK_SETCHECK_H

#include <cstddef>
#include <string>

#include "paramlink/valuekind.h"
#include "tovikconfig/paramtypes.h"

class DescriptorTable;

namespace paramlink {

// How long a string or data value may be: the store that keeps it holds
// it to the parameter's limit (valuelimit.h); a config of another
// process's store refuses only what no frame carries and leaves the rest
// to that store's table.
enum class LengthBound { Parameter, Frame };

struct SetCheck {
    enum class Verdict { Taken, UnknownId, WrongKind, TooLong };
    Verdict verdict = Verdict::Taken;
    // Why the set is refused; empty when taken.
    std::string refusal;
    // The parameter's kind, default and limit, when the table holds it.
    DescriptorKindInfo info;
};

SetCheck CheckSet(const DescriptorTable& table, eConfigID_t configID, eParam_t id, ValueKind kind, size_t length,
                  LengthBound bound);

// Why a set of an id the table does not hold, or of the wrong kind, is
// refused.
std::string UnknownIdRefusal(eParam_t id, eConfigID_t configID);
std::string WrongKindRefusal(eParam_t id, eConfigID_t configID, ValueKind held);

} // namespace paramlink

#endif
