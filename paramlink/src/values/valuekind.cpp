/*
 * Works out from a parameter's descriptor which value kind it holds, its factory default, its
 * length limit and which integers it accepts, and then checks an integer against that.
 * ResolveDescriptorKind tells data, string and integer descriptors apart by their dynamic type.
 * ResolveHeldIntegers turns an enumeration into a sorted list of its item numbers and any other
 * integer descriptor into a range. HoldsInteger reads the default together with either result to
 * decide whether a value fits.
 */
#include "paramlink/valuekind.h"

#include <algorithm>

#include "tovikconfig/datadescriptor.h"
#include "tovikconfig/enumdescriptor.h"
#include "tovikconfig/integerdescriptor.h"
#include "tovikconfig/stringdescriptor.h"

HeldIntegers ResolveHeldIntegers(ParamDescriptor* descriptor)
{
    HeldIntegers held;
    auto* number = dynamic_cast<IntegerDescriptor*>(descriptor);
    // A parameter marked so is taken as given: whoever serves it decides.
    if (!number || number->HasClassName(kDoNotValidate))
        return held;
    if (auto* enumeration = dynamic_cast<EnumDescriptor*>(number)) {
        const std::map<unsigned int, EnumValueDescriptor> items = enumeration->GetEnumValueDescriptors();
        // An enumeration with no items gets no list; it also stays Any.
        if (items.empty())
            return held;
        auto values = std::make_shared<std::vector<std::uint32_t>>();
        values->reserve(items.size());
        for (const auto& item : items)
            values->push_back(item.first); // the map's order: ascending, each once
        held.rule = HeldIntegers::Rule::Items;
        held.items = std::move(values);
        return held;
    }
    const std::uint32_t min = number->GetMinValue();
    const std::uint32_t max = number->GetMaxValue();
    // A range of 0 to 0, or one whose max lies below its min, is taken as no range at all, and the
    // rule stays Any.
    if (max < min || (min == 0 && max == 0))
        return held;
    held.rule = HeldIntegers::Rule::Range;
    held.min = min;
    held.max = max;
    return held;
}

DescriptorKindInfo ResolveDescriptorKind(ParamDescriptor* descriptor)
{
    DescriptorKindInfo info;
    if (!descriptor)
        return info;
    if (auto* text = dynamic_cast<StringDescriptor*>(descriptor)) {
        // A data descriptor is a string descriptor holding bytes.
        info.kind = dynamic_cast<DataDescriptor*>(descriptor) ? ValueKind::Data : ValueKind::String;
        info.stringDefault = text->GetFactoryDefault();
        info.hasMaxLength = true;
        info.maxLength = text->GetMaxLength();
    } else if (auto* number = dynamic_cast<IntegerDescriptor*>(descriptor)) {
        info.integerDefault = static_cast<std::int32_t>(number->GetFactoryDefault());
    } else if (descriptor->GetParamType() == eCParam_StringValue) {
        info.kind = ValueKind::String;
    }
    return info;
}

bool HoldsInteger(const DescriptorKindInfo& info, std::int32_t value)
{
    // The factory default is held whatever the rule says, even when it lies outside the range or
    // the items.
    if (value == info.integerDefault)
        return true;
    // Range and item checks compare unsigned bits, so -1 becomes 4294967295: with a range of 0 to
    // 10 it is not held.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    const HeldIntegers& held = info.held;
    switch (held.rule) {
    case HeldIntegers::Rule::Any:
        return true;
    case HeldIntegers::Rule::Range:
        return bits >= held.min && bits <= held.max;
    case HeldIntegers::Rule::Items:
        // binary_search relies on the ascending order, each number once, that the map gave the
        // items.
        return held.items && std::binary_search(held.items->begin(), held.items->end(), bits);
    }
    return true;
}
