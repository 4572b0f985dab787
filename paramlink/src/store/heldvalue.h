// Why a store that holds its integers to its table refuses one: the value
// is none its parameter's descriptor holds (HoldsInteger), an
// enumeration's value without an item or an integer outside the range the
// descriptor declares. The refusal names what the parameter holds.
#ifndef PARAMLINK_HELDVALUE_H
#define PARAMLINK_HELDVALUE_H

#include <cstdint>
#include <string>

#include "paramlink/valuekind.h"
#include "tovikconfig/paramtypes.h"

namespace paramlink {

// Empty when the parameter holds value; else why it is refused, naming the
// parameter as param says ("parameter eParamID_IPConfig"), e.g. "7 is not
// a value of parameter eParamID_IPConfig of config 0 (it holds 1, 2)".
std::string NotHeldRefusal(const DescriptorKindInfo& info, std::int32_t value, const std::string& param,
                           eConfigID_t configID);

// The values held, ascending, runs of three or more as "2 to 23", at most
// kHeldRunsShown runs before "...": "0, 2 to 23".
constexpr int kHeldRunsShown = 12;
std::string HeldText(const DescriptorKindInfo& info);

} // namespace paramlink

#endif
