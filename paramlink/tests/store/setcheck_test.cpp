// The check of a set that this process's store and a socket config share:
// a wrong kind and an over-long value are refused with the same words on
// both paths, naming the parameter by its id name where the table has one;
// an unknown id is the store's table's lack or, for a socket config, the
// client's own table's, with how to fill it; a socket config leaves to the
// far store what only the parameter's limit refuses.
#include <gtest/gtest.h>

#include <string>

#include "paramlink/descriptortable.h"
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
        const paramlink::SetCheck check = CheckSet(table, kConfig, c.id, c.kind, c.length, c.bound);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.refusal, c.refusal);
        if (c.verdict == Verdict::Taken) {
            EXPECT_EQ(check.info.kind, c.kind);
        }
    }
}

} // namespace
