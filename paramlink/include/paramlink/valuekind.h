// What kind of value a descriptor's parameter holds, and its factory
// default, told from the descriptor's class.
#ifndef PARAMLINK_VALUEKIND_H
#define PARAMLINK_VALUEKIND_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paramlink/paramlinkexport.h"

class ParamDescriptor;

enum class ValueKind : std::uint8_t {
    Integer = 1,
    String = 2,
    Data = 3
};

// The class name of a parameter whose values are not held to its
// descriptor's range or items (eParamID_RegisterRecall).
constexpr char kDoNotValidate[] = "do_not_validate";

// The integers a parameter holds, as its descriptor says: an enumeration
// with items the values of its items; an integer descriptor the range
// MinValue to MaxValue where it declares one (the 0 to 0 a new descriptor
// starts with, or a maximum below the minimum, declares none); a descriptor
// with the class name kDoNotValidate, and any other parameter, every
// integer. Its factory default is held whatever these say.
struct HeldIntegers {
    enum class Rule : std::uint8_t { Any, Range, Items };
    Rule rule = Rule::Any;
    std::uint32_t min = 0;
    std::uint32_t max = 0;
    // Rule::Items: the items' values, ascending, each once; shared by every
    // copy, so a lookup copies no list.
    std::shared_ptr<const std::vector<std::uint32_t>> items;
};

struct DescriptorKindInfo {
    ValueKind kind = ValueKind::Integer;
    std::int32_t integerDefault = 0;
    std::string stringDefault;
    // A string or data descriptor's MaxLength; hasMaxLength is false for
    // descriptors of other classes.
    bool hasMaxLength = false;
    std::uint32_t maxLength = 0;
    // Integers: those the descriptor holds, where the lookup looked
    // (DescriptorTable::LookupHeld); every integer elsewhere.
    HeldIntegers held;
};

// Data and string descriptors hold bytes, integer and enumeration
// descriptors an integer; a descriptor of another class holds a string
// when its param type is 12, else an integer, with no default and no
// length limit.
PARAMLINK_EXPORT DescriptorKindInfo ResolveDescriptorKind(ParamDescriptor* descriptor);
// The integers the descriptor holds (HeldIntegers): read only where a
// store holds its integers to its table, as an enumeration's items are
// copied to be read.
PARAMLINK_EXPORT HeldIntegers ResolveHeldIntegers(ParamDescriptor* descriptor);

// Whether an integer parameter holds value, taken as the 32 bits the wire
// carries (-5 is 0xFFFFFFFB): its factory default, or one its descriptor
// allows (info.held).
PARAMLINK_EXPORT bool HoldsInteger(const DescriptorKindInfo& info, std::int32_t value);

#endif
