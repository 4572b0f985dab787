// The store tells a parameter's value kind, default and the integers it
// holds from its descriptor.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "paramlink/valuekind.h"
#include "store/valuelimit.h"
#include "tovikconfig/descriptors.h"
#include "wire/wireformat.h"

namespace {

// Checks how the store reads a parameter descriptor into what it keeps about the value.
// ResolveDescriptorKind gives the kind, the integer and string defaults and any MaxLength.
// ResolveHeldIntegers gives the rule for which integers the parameter takes. ValueLimit and
// LengthRefusal turn a DescriptorKindInfo into a byte limit and a refusal text. Each test runs a
// table of cases in a loop under SCOPED_TRACE, and each case's descriptor is built by a lambda and
// owned by a unique_ptr for that case only.
struct KindCase {
    const char* name;
    std::function<ParamDescriptor*()> make;
    ValueKind kind;
    std::int32_t integerDefault;
    const char* stringDefault;
    bool hasMaxLength;
    std::uint32_t maxLength;
};

// The decimal case shows the sign rule: a factory default of 0xFFFFFFFF is stored as the 32 bits
// it is and read back as the signed integer -1.
TEST(ValueKind, FollowsTheDescriptorClass)
{
    // A StringDescriptor left alone reports MaxLength 20, the constructor's value. A bare
    // ParamDescriptor of string type reports no MaxLength at all, so the descriptor class, not the
    // parameter type, supplies the length.
    const KindCase cases[] = {
        {"integer", [] { auto* d = new IntegerDescriptor; d->SetFactoryDefault(7); return d; },
         ValueKind::Integer, 7, "", false, 0},
        {"enumeration", [] { auto* d = new EnumDescriptor; d->SetFactoryDefault(2); return d; },
         ValueKind::Integer, 2, "", false, 0},
        {"decimal", [] { auto* d = new DecimalDescriptor; d->SetFactoryDefault(0xFFFFFFFFu); return d; },
         ValueKind::Integer, -1, "", false, 0},
        {"string", [] { auto* d = new StringDescriptor; d->SetFactoryDefault("abc"); return d; },
         ValueKind::String, 0, "abc", true, 20},
        {"data", [] { auto* d = new DataDescriptor; d->SetFactoryDefault(std::string("\x01\x00", 2));
                      // The default is built with an explicit length so that it keeps its zero
                      // byte; a C string literal alone would end at that byte.
                      d->SetMaxLength(16384); return d; },
         ValueKind::Data, 0, "", true, 16384},
        {"base class of string type",
         [] { auto* d = new ParamDescriptor; d->SetParamType(eCParam_StringValue); return d; },
         ValueKind::String, 0, "", false, 0},
        {"base class of integer type",
         [] { auto* d = new ParamDescriptor; d->SetParamType(eCParam_IntegerValue); return d; },
         ValueKind::Integer, 0, "", false, 0},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // make allocates with new, and the unique_ptr frees the descriptor when the case ends.
        std::unique_ptr<ParamDescriptor> descriptor(c.make());
        const DescriptorKindInfo info = ResolveDescriptorKind(descriptor.get());
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.integerDefault, c.integerDefault);
        EXPECT_EQ(info.hasMaxLength, c.hasMaxLength);
        EXPECT_EQ(info.maxLength, c.maxLength);
        // Data is checked apart because the table's const char* default would stop at the zero
        // byte, losing the second of the two bytes.
        if (c.kind == ValueKind::Data)
            EXPECT_EQ(info.stringDefault, std::string("\x01\x00", 2));
        else
            EXPECT_EQ(info.stringDefault, c.stringDefault);
    }
    // With no descriptor at all, the kind falls back to an integer whose default is 0.
    const DescriptorKindInfo none = ResolveDescriptorKind(nullptr);
    EXPECT_EQ(none.kind, ValueKind::Integer);
    EXPECT_EQ(none.integerDefault, 0);
}

// Which integers a descriptor holds: an enumeration's items (its range
// counts for nothing), an integer descriptor's range where it declares
// one, every integer for one marked "do_not_validate" and for the rest.
TEST(ValueKind, HeldIntegersFollowTheDescriptor)
{
    using Rule = HeldIntegers::Rule;
    // Min and max are taken as unsigned, so 0xFFFFFFFF below spans every 32-bit value.
    auto integer = [](unsigned min, unsigned max) {
        auto* d = new IntegerDescriptor;
        d->SetMinValue(min);
        d->SetMaxValue(max);
        return d;
    };
    const struct {
        const char* name;
        std::function<ParamDescriptor*()> make;
        Rule rule;
        // min and max matter only for a Range, and items only for Items. A 0-to-0 range, as a new
        // descriptor has, and a maximum below its minimum both count as no range: Any with 0 and
        // 0.
        std::uint32_t min, max;
        std::vector<std::uint32_t> items;
    } cases[] = {
        {"a range", [&] { return integer(1, 10); }, Rule::Range, 1, 10, {}},
        {"one value", [&] { return integer(4, 4); }, Rule::Range, 4, 4, {}},
        {"every value", [&] { return integer(0, 0xFFFFFFFFu); }, Rule::Range, 0, 0xFFFFFFFFu, {}},
        {"0 to 0, as a new descriptor has it", [&] { return integer(0, 0); }, Rule::Any, 0, 0, {}},
        {"a maximum below the minimum", [&] { return integer(1, 0); }, Rule::Any, 0, 0, {}},
        {"a decimal's range", [] { auto* d = new DecimalDescriptor; d->SetMaxValue(100); return d; },
         Rule::Range, 0, 100, {}},
        {"items, added out of order and twice",
         [] {
             auto* d = new EnumDescriptor;
             d->SetMaxValue(2);
             // 1 comes twice and out of order, yet the held items are expected as 1, 3, 5; the
             // maximum of 2 plays no part.
             for (unsigned v : {5u, 1u, 3u, 1u})
                 d->AddNameValuePair(v, "V", nullptr, "");
             return d;
         },
         Rule::Items, 0, 0, {1, 3, 5}},
        {"an enumeration without items", [] { return new EnumDescriptor; }, Rule::Any, 0, 0, {}},
        {"a string", [] { return new StringDescriptor; }, Rule::Any, 0, 0, {}},
        {"a range marked do_not_validate",
         [&] {
             auto* d = integer(1, 10);
             d->AddClassName("volatile");
             // do_not_validate turns the range 1 to 10 into Any. volatile alone, as in the last
             // case, leaves the range in force.
             d->AddClassName("do_not_validate");
             return d;
         },
         Rule::Any, 0, 0, {}},
        {"items marked do_not_validate",
         [] {
             auto* d = new EnumDescriptor;
             d->AddNameValuePair(1, "V", nullptr, "");
             d->AddClassName("do_not_validate");
             return d;
         },
         Rule::Any, 0, 0, {}},
        {"another class name", [&] { auto* d = integer(1, 10); d->AddClassName("volatile"); return d; },
         Rule::Range, 1, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ParamDescriptor> descriptor(c.make());
        const HeldIntegers held = ResolveHeldIntegers(descriptor.get());
        EXPECT_EQ(ResolveDescriptorKind(descriptor.get()).held.rule, Rule::Any) << "read only when asked";
        EXPECT_EQ(held.rule, c.rule);
        EXPECT_EQ(held.min, c.min);
        EXPECT_EQ(held.max, c.max);
        // A rule without items may leave the pointer null; it is then compared as an empty list.
        EXPECT_EQ(held.items ? *held.items : std::vector<std::uint32_t>(), c.items);
    }
}

// A string or data value may be as long as its descriptor's MaxLength, and
// never less than the floor (the daemon keeps longer texts in descriptors
// left at the constructor's 20); integers and classless strings are not
// limited here.
TEST(ValueKind, LengthLimitFollowsTheDescriptorAboveTheFloor)
{
    auto info = [](ValueKind kind, bool has, std::uint32_t max) {
        DescriptorKindInfo i;
        i.kind = kind;
        i.hasMaxLength = has;
        i.maxLength = max;
        return i;
    };
    // The floor raises a small or zero MaxLength to kLengthFloor. A MaxLength past what the wire
    // carries is cut to kMaxValueBytes, and no MaxLength leaves only the wire's limit.
    const size_t floor = paramlink::kLengthFloor;
    const size_t wireMax = paramlink::wire::kMaxValueBytes;
    const struct {
        const char* name;
        DescriptorKindInfo info;
        size_t limit;
    } cases[] = {
        {"string of MaxLength 20", info(ValueKind::String, true, 20), floor},
        {"string of MaxLength 0", info(ValueKind::String, true, 0), floor},
        {"string of MaxLength 16384", info(ValueKind::String, true, 16384), 16384},
        {"data past what the wire carries", info(ValueKind::Data, true, 0xffffffffu), wireMax},
        {"string of no descriptor class", info(ValueKind::String, false, 0), wireMax},
        {"integer", info(ValueKind::Integer, false, 0), wireMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paramlink::ValueLimit(c.info), c.limit);
        // A value exactly at the limit yields an empty refusal.
        EXPECT_EQ(paramlink::LengthRefusal(c.info, c.limit, "parameter eParamID_Text", 3), "");
        // Only a limit below the wire's can be passed by one byte and refused here. For example,
        // MaxLength 16384 refuses 16385 with "at most 16384".
        if (c.limit < wireMax) {
            EXPECT_EQ(paramlink::LengthRefusal(c.info, c.limit + 1, "parameter eParamID_Text", 3),
                      "a value of " + std::to_string(c.limit + 1) +
                          " bytes for parameter eParamID_Text of config 3 is too long (at most " +
                          std::to_string(c.limit) + ")");
        }
    }
}

} // namespace
