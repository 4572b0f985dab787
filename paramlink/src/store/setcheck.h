// The one check of a set before a value is kept or sent: the config's
// table holds the id, with the kind the set gives, a string or data value
// fits, and, in a store that holds its integers to its table, an integer
// is one the parameter holds. This process's store and a socket config both make it, so
// they refuse alike and in the same words. A refusal names the parameter
// by its id name where the table has one, by its number otherwise; an id a
// socket config's table lacks is said to be missing from the client's own
// table, with how to fill it.
#ifndef PARAMLINK_SETCHECK_H
#define PARAMLINK_SETCHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "paramlink/valuekind.h"
#include "tovikconfig/paramtypes.h"

class DescriptorTable;

namespace paramlink {

// How long a string or data value may be: the store that keeps it holds
// it to the parameter's limit (valuelimit.h); a config of another
// process's store refuses only what no frame carries and leaves the rest
// to that store's table. Frame is the bound of such a client, whose table
// is its own copy.
enum class LengthBound { Parameter, Frame };

// Which integers are taken: any (a converter's config, whose wrapper
// decides what to make of a value, and a socket config, which leaves it to
// the far store), or only those the parameter holds (heldvalue.h).
enum class IntegerBound { Any, Held };

struct SetCheck {
    enum class Verdict { Taken, UnknownId, WrongKind, TooLong, NotHeld };
    Verdict verdict = Verdict::Taken;
    // Why the set is refused; empty when taken.
    std::string refusal;
    // The parameter's kind, default and limit, when the table holds it.
    DescriptorKindInfo info;
};

// intValue is looked at for an integer, length for a string or data value.
SetCheck CheckSet(const DescriptorTable& table, eConfigID_t configID, eParam_t id, ValueKind kind,
                  std::int32_t intValue, size_t length, LengthBound lengthBound, IntegerBound integerBound);

// The parameter as a refusal names it: "parameter eParamID_SystemName",
// or "parameter 0x00000108" when the table has no name for it.
std::string ParamText(const DescriptorTable& table, eParam_t id);

// Why a set of an id the store's table does not hold, of an id a client's
// own table does not hold, or of the wrong kind (param: ParamText), is
// refused.
std::string UnknownIdRefusal(eParam_t id, eConfigID_t configID);
std::string ClientTableRefusal(eParam_t id, eConfigID_t configID);
std::string WrongKindRefusal(const std::string& param, eConfigID_t configID, ValueKind held);

} // namespace paramlink

#endif
