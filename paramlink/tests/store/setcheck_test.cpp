// The check of a set that this process's store and a socket config share:
// a wrong kind and an over-long value are refused with the same words on
// both paths, naming the parameter by its id name where the table has one;
// an unknown id is the store's table's lack or, for a socket config, the
// client's own table's, with how to fill it; a socket config leaves to the
// far store what only the parameter's limit refuses. A store that holds its
// integers to its table refuses those the parameter does not hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "paramlink/descriptortable.h"
#include "store/heldvalue.h"
#include "store/setcheck.h"
#include "tovikconfig/descriptors.h"
#include "wire/wireformat.h"

namespace {

using paramlink::CheckSet;
using paramlink::LengthBound;
using Verdict = paramlink::SetCheck::Verdict;

const eConfigID_t kConfig = 7;
const eParam_t kInt = eParam_t(0x10);
const eParam_t kText = eParam_t(0x20);  // MaxLength 20: the floor of 8192 holds
const eParam_t kBytes = eParam_t(0x30); // MaxLength 16384
const eParam_t kNameless = eParam_t(0x40);

template <typename D>
D* described(eParam_t id)
{
    auto* d = new D;
    d->SetParamID(id);
    d->SetParamIDName("eParamID_P" + std::to_string(unsigned(id)));
    return d;
}

TEST(SetCheck, RefusesAlikeForTheStoreAndTheSocketConfig)
{
    DescriptorTable table(kConfig);
    ASSERT_TRUE(table.AddDescriptor(described<IntegerDescriptor>(kInt)));
    ASSERT_TRUE(table.AddDescriptor(described<StringDescriptor>(kText)));
    auto* data = described<DataDescriptor>(kBytes);
    data->SetMaxLength(16384);
    ASSERT_TRUE(table.AddDescriptor(data));
    auto* nameless = new StringDescriptor;
    nameless->SetParamID(kNameless);
    ASSERT_TRUE(table.AddDescriptor(nameless));

    const size_t wireMax = paramlink::wire::kMaxValueBytes;
    const std::string textTooLong = " bytes for parameter eParamID_P32 of config 7 is too long (at most 8192)";
    const struct {
        const char* name;
        LengthBound bound;
        eParam_t id;
        ValueKind kind;
        size_t length;
        Verdict verdict;
        std::string refusal;
    } cases[] = {
        {"integer", LengthBound::Parameter, kInt, ValueKind::Integer, 0, Verdict::Taken, ""},
        {"integer, length not looked at", LengthBound::Frame, kInt, ValueKind::Integer, wireMax + 1, Verdict::Taken,
         ""},
        {"unknown id", LengthBound::Parameter, eParam_t(0x99), ValueKind::Integer, 0, Verdict::UnknownId,
         "config 7 has no parameter 0x00000099"},
        {"unknown id, socket config", LengthBound::Frame, eParam_t(0x99), ValueKind::String, 1, Verdict::UnknownId,
         "this client's table for config 7 has no parameter 0x00000099 (fill "
         "DescriptorRegistry::GetDescriptorTable(7) before opening the config, e.g. with "
         "TovikConfig::AddParamDescriptors and its model number)"},
        {"string to an integer", LengthBound::Parameter, kInt, ValueKind::String, 1, Verdict::WrongKind,
         "parameter eParamID_P16 of config 7 holds an integer"},
        {"integer to a string", LengthBound::Frame, kText, ValueKind::Integer, 0, Verdict::WrongKind,
         "parameter eParamID_P32 of config 7 holds a string"},
        {"string to data", LengthBound::Parameter, kBytes, ValueKind::String, 1, Verdict::WrongKind,
         "parameter eParamID_P48 of config 7 holds data"},
        {"integer to a parameter without a name", LengthBound::Parameter, kNameless, ValueKind::Integer, 0,
         Verdict::WrongKind, "parameter 0x00000040 of config 7 holds a string"},
        {"too long for a parameter without a name", LengthBound::Parameter, kNameless, ValueKind::String, 8193,
         Verdict::TooLong, "a value of 8193 bytes for parameter 0x00000040 of config 7 is too long (at most 8192)"},
        {"string at the floor", LengthBound::Parameter, kText, ValueKind::String, 8192, Verdict::Taken, ""},
        {"string past the floor", LengthBound::Parameter, kText, ValueKind::String, 8193, Verdict::TooLong,
         "a value of 8193" + textTooLong},
        {"string past the floor, socket config", LengthBound::Frame, kText, ValueKind::String, 8193, Verdict::Taken,
         ""},
        {"string past a frame, socket config", LengthBound::Frame, kText, ValueKind::String, wireMax + 1,
         Verdict::TooLong, "a value of " + std::to_string(wireMax + 1) + textTooLong},
        {"data at MaxLength", LengthBound::Parameter, kBytes, ValueKind::Data, 16384, Verdict::Taken, ""},
        {"data past MaxLength", LengthBound::Parameter, kBytes, ValueKind::Data, 16385, Verdict::TooLong,
         "a value of 16385 bytes for parameter eParamID_P48 of config 7 is too long (at most 16384)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const paramlink::SetCheck check =
            CheckSet(table, kConfig, c.id, c.kind, 0, c.length, c.bound, paramlink::IntegerBound::Any);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.refusal, c.refusal);
        if (c.verdict == Verdict::Taken) {
            EXPECT_EQ(check.info.kind, c.kind);
        }
    }
}

// A store that holds its integers to its table takes an enumeration's
// items, an integer in the range its descriptor declares, and the factory
// default whatever these say; what else is refused names what the
// parameter holds. The 32 bits the wire carries are compared: -5 is
// 0xFFFFFFFB. A parameter marked "do_not_validate" takes any integer, as
// another store, or a socket config, does.
TEST(SetCheck, AStoreThatHoldsItsIntegersRefusesOthers)
{
    DescriptorTable table(kConfig);
    const eParam_t kChoice = eParam_t(0x50), kTypes = eParam_t(0x51), kTrigger = eParam_t(0x52),
                   kCount = eParam_t(0x53), kAny = eParam_t(0x54), kPlain = eParam_t(0x55), kNoItems = eParam_t(0x56),
                   kRecall = eParam_t(0x57);
    auto* choice = described<EnumDescriptor>(kChoice); // items 1, 2; the range 0 to 2 counts for nothing
    choice->SetMinValue(0);
    choice->SetMaxValue(2);
    choice->SetFactoryDefault(1);
    choice->AddNameValuePair(1, "DHCP", "DHCP", nullptr, "");
    choice->AddNameValuePair(2, "Static Addr", "Static", nullptr, "");
    ASSERT_TRUE(table.AddDescriptor(choice));
    auto* types = described<EnumDescriptor>(kTypes); // 0, 2 to 23, added out of order
    for (unsigned v = 23; v >= 2; --v)
        types->AddNameValuePair(v, "T" + std::to_string(v), nullptr, "");
    types->AddNameValuePair(0, "None", nullptr, "");
    ASSERT_TRUE(table.AddDescriptor(types));
    auto* trigger = described<EnumDescriptor>(kTrigger); // items 1, 2; default 0 without an item
    trigger->AddNameValuePair(1, "Soft", nullptr, "");
    trigger->AddNameValuePair(2, "Hard", nullptr, "");
    ASSERT_TRUE(table.AddDescriptor(trigger));
    auto* count = described<IntegerDescriptor>(kCount); // 1 to 10, default 0 below it
    count->SetMinValue(1);
    count->SetMaxValue(10);
    ASSERT_TRUE(table.AddDescriptor(count));
    auto* any = described<IntegerDescriptor>(kAny);
    any->SetMaxValue(0xFFFFFFFFu);
    ASSERT_TRUE(table.AddDescriptor(any));
    ASSERT_TRUE(table.AddDescriptor(described<IntegerDescriptor>(kPlain))); // 0 to 0: no range
    ASSERT_TRUE(table.AddDescriptor(described<EnumDescriptor>(kNoItems)));
    auto* recall = described<IntegerDescriptor>(kRecall); // 1 to 10, as the preset recall
    recall->SetMinValue(1);
    recall->SetMaxValue(10);
    recall->SetFactoryDefault(1);
    recall->AddClassName("volatile");
    recall->AddClassName("do_not_validate");
    ASSERT_TRUE(table.AddDescriptor(recall));

    const struct {
        const char* name;
        eParam_t id;
        std::int32_t value;
        const char* holds; // null: taken
    } cases[] = {
        {"an item", kChoice, 2, nullptr},
        {"no item inside the range", kChoice, 0, "1, 2"},
        {"no item past the range", kChoice, 7, "1, 2"},
        {"negative", kChoice, -5, "1, 2"},
        {"a type", kTypes, 23, nullptr},
        {"the one gap", kTypes, 1, "0, 2 to 23"},
        {"past the types", kTypes, 24, "0, 2 to 23"},
        {"the default without an item", kTrigger, 0, nullptr},
        {"past the items", kTrigger, 3, "0 to 2"},
        {"in the range", kCount, 10, nullptr},
        {"the default below the range", kCount, 0, nullptr},
        {"past the range", kCount, 11, "1 to 10, and 0"},
        {"-1 is past every range", kCount, -1, "1 to 10, and 0"},
        {"a range of every value", kAny, -1, nullptr},
        {"no range declared", kPlain, 123456, nullptr},
        {"an enumeration without items", kNoItems, 99, nullptr},
        {"marked do_not_validate, past its range", kRecall, 11, nullptr},
        {"marked do_not_validate, below its range", kRecall, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const paramlink::SetCheck held = CheckSet(table, kConfig, c.id, ValueKind::Integer, c.value, 0,
                                                  LengthBound::Parameter, paramlink::IntegerBound::Held);
        EXPECT_EQ(held.verdict, c.holds ? Verdict::NotHeld : Verdict::Taken);
        EXPECT_EQ(held.refusal, c.holds ? std::to_string(c.value) + " is not a value of parameter eParamID_P" +
                                              std::to_string(unsigned(c.id)) + " of config 7 (it holds " + c.holds +
                                              ")"
                                        : "");
        for (LengthBound bound : {LengthBound::Parameter, LengthBound::Frame})
            EXPECT_EQ(CheckSet(table, kConfig, c.id, ValueKind::Integer, c.value, 0, bound,
                               paramlink::IntegerBound::Any)
                          .verdict,
                      Verdict::Taken);
    }
    // Strings are not integers' business.
    ASSERT_TRUE(table.AddDescriptor(described<StringDescriptor>(kText)));
    EXPECT_EQ(CheckSet(table, kConfig, kText, ValueKind::String, -5, 3, LengthBound::Parameter,
                       paramlink::IntegerBound::Held)
                  .verdict,
              Verdict::Taken);
}

// What a parameter holds, as a refusal lists it: runs of three or more
// as one, a long list cut after a dozen runs.
TEST(SetCheck, HeldValuesAreListedInShort)
{
    auto items = [](std::vector<std::uint32_t> values, std::int32_t def) {
        DescriptorKindInfo info;
        info.integerDefault = def;
        info.held.rule = HeldIntegers::Rule::Items;
        info.held.items = std::make_shared<const std::vector<std::uint32_t>>(std::move(values));
        return info;
    };
    std::vector<std::uint32_t> evens;
    for (std::uint32_t v = 0; v < 40; v += 2)
        evens.push_back(v);
    const struct {
        const char* name;
        DescriptorKindInfo info;
        const char* text;
    } cases[] = {
        {"one", items({5}, 5), "5"},
        {"two in a row", items({1, 2}, 1), "1, 2"},
        {"three in a row", items({1, 2, 3}, 1), "1 to 3"},
        {"the default joins a run", items({2, 3}, 1), "1 to 3"},
        {"the default apart", items({0, 2, 3, 4, 9}, 7), "0, 2 to 4, 7, 9"},
        {"a dozen runs and more", items(evens, 0), "0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, ..."},
        // Signed, as the descriptors and clients give them.
        {"the largest values", items({0xFFFFFFFEu, 0xFFFFFFFFu}, -1), "-2, -1"},
        {"separators after the settings", items({0, 1, 3, 0xFFFFFFF8u, 0xFFFFFFFEu}, 0), "0, 1, 3, -8, -2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paramlink::HeldText(c.info), c.text);
    }
}

} // namespace
