/*
 * Builds the refusal text for an integer a parameter does not hold, listing the held values
 * compactly. HeldText shows a range as its bounds, or the items as ascending runs with the default
 * merged in. Runs collapses consecutive values.
 */
#include "store/heldvalue.h"

#include <algorithm>
#include <vector>

namespace paramlink {

namespace {

// An item as the descriptors and clients show it: signed.
std::string ItemText(std::uint32_t value) { return std::to_string(static_cast<std::int32_t>(value)); }

std::string Runs(const std::vector<std::uint32_t>& values)
{
    std::string text;
    int runs = 0;
    // Each pass finds the longest run of consecutive values starting at i. For example, [0, 2, 3,
    // 4, 7, 8] gives "0, 2 to 4, 7, 8", because 7 and 8 print as two runs. Once kHeldRunsShown
    // runs are printed, anything left becomes ", ...".
    for (size_t i = 0; i < values.size();) {
        size_t end = i;
        while (end + 1 < values.size() && values[end + 1] == values[end] + 1)
            ++end;
        if (runs == kHeldRunsShown)
            return text + ", ...";
        if (runs++)
            text += ", ";
        text += ItemText(values[i]);
        if (end >= i + 2) {
            text += " to " + ItemText(values[end]);
        } else if (end == i + 1) {
            // Two in a row are two runs.
            i = end;
            continue;
        }
        i = end + 1;
    }
    return text;
}

} // namespace

std::string HeldText(const DescriptorKindInfo& info)
{
    const std::uint32_t def = static_cast<std::uint32_t>(info.integerDefault);
    const HeldIntegers& held = info.held;
    if (held.rule == HeldIntegers::Rule::Range) {
        std::string text = ItemText(held.min) + " to " + ItemText(held.max);
        // The default is named even when it lies outside the range: min 1, max 5 and default 0
        // give "1 to 5, and 0".
        return def < held.min || def > held.max ? text + ", and " + ItemText(def) : text;
    }
    std::vector<std::uint32_t> values;
    if (held.rule == HeldIntegers::Rule::Items && held.items)
        values = *held.items;
    // The default is inserted at its sorted place unless it is already an item. Comparison is on
    // the unsigned bits, so a default of -1 sorts after every non-negative item.
    const auto at = std::lower_bound(values.begin(), values.end(), def);
    if (at == values.end() || *at != def)
        values.insert(at, def);
    return Runs(values);
}

std::string NotHeldRefusal(const DescriptorKindInfo& info, std::int32_t value, const std::string& param,
                           eConfigID_t configID)
{
    // A non-integer parameter, or a value it holds, gives an empty string, meaning no refusal.
    if (info.kind != ValueKind::Integer || HoldsInteger(info, value))
        return std::string();
    return std::to_string(value) + " is not a value of " + param + " of config " + std::to_string(configID) +
           " (it holds " + HeldText(info) + ")";
}

} // namespace paramlink
