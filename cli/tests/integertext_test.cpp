// A set's integer value text: the whole text one number, read one way by
// the one-shot and the shell; anything else a failed set with its reason,
// nothing sent.
#include <gtest/gtest.h>

#include "argumentscanner.h"
#include "integertext.h"
#include "interpreterfixture.h"
#include "oneshot.h"
#include "paramlink/descriptortable.h"
#include "tovikconfig/descriptors.h"

namespace knobtest {
namespace {

const char kNotDecimal[] = "not a number (an integer in decimal, or in hexadecimal after 0x)";
const char kNotHex[] = "not a number (an integer in hexadecimal, 0x optional)";
const char kLeadingZero[] =
    "a leading 0 could mean octal or decimal: write the number without it, or in hexadecimal after 0x";
const char kOutOfRange[] = "out of range (-2147483648 to 4294967295)";

// A value text and what both readers make of it: the value sent, or why
// nothing is.
struct TextRow {
    const char* text;
    bool taken;
    std::int32_t value;
    std::string why;
};

const std::vector<TextRow> kDecimalRows = {
    {"42", true, 42, ""},
    {"0", true, 0, ""},
    {"-7", true, -7, ""},
    {"+7", true, 7, ""},
    {"0x20", true, 32, ""},
    {"0X1f", true, 31, ""},
    {"-0x10", true, -16, ""},
    {"4294967295", true, -1, ""},
    {"0xFFFFFFFF", true, -1, ""},
    {"-2147483648", true, INT32_MIN, ""},
    {"010", false, 0, kLeadingZero},
    {"00", false, 0, kLeadingZero},
    {"-01", false, 0, kLeadingZero},
    {"12abc", false, 0, kNotDecimal},
    {"1e3", false, 0, kNotDecimal},
    {"12.5", false, 0, kNotDecimal},
    {"1.5", false, 0, kNotDecimal},
    {"2abc", false, 0, kNotDecimal},
    {"abc", false, 0, kNotDecimal},
    {"Variable", false, 0, kNotDecimal},
    {"ff", false, 0, kNotDecimal},
    {"0x", false, 0, kNotDecimal},
    {"0xg", false, 0, kNotDecimal},
    {"", false, 0, kNotDecimal},
    {"-", false, 0, kNotDecimal},
    {"42 ", false, 0, kNotDecimal},
    {"1 2", false, 0, kNotDecimal},
    {"4294967296", false, 0, kOutOfRange},
    {"-2147483649", false, 0, kOutOfRange},
    {"99999999999999999999999", false, 0, kOutOfRange},
    {"0x100000000", false, 0, kOutOfRange},
};

// Each row's text read in the format, for the descriptor.
void ExpectReads(const std::vector<TextRow>& rows, const char* format, ParamDescriptor* descriptor = nullptr)
{
    for (const TextRow& row : rows) {
        SCOPED_TRACE(std::string("'") + row.text + "'");
        const IntegerText read = ReadIntegerText(row.text, format, descriptor);
        EXPECT_EQ(read.taken, row.taken);
        EXPECT_EQ(read.why, row.why);
        if (row.taken)
            EXPECT_EQ(read.value, row.value);
    }
}

TEST(ReadIntegerTextTest, DecimalFormat)
{
    ExpectReads(kDecimalRows, kDecimalFormat);
    // A blank before it (the shell's words have none), a NUL after it.
    EXPECT_EQ(ReadIntegerText(" 42", kDecimalFormat).why, kNotDecimal);
    EXPECT_FALSE(ReadIntegerText(std::string("12\0", 3), kDecimalFormat).taken);
}

TEST(ReadIntegerTextTest, HexadecimalFormat)
{
    const std::vector<TextRow> rows = {
        {"ff", true, 255, ""},
        {"0x10", true, 16, ""},
        {"010", true, 16, ""},
        {"-FF", true, -255, ""},
        {"FFFFFFFF", true, -1, ""},
        {"1FFFFFFFF", false, 0, kOutOfRange},
        {"zz", false, 0, kNotHex},
        {"12g", false, 0, kNotHex},
        {"", false, 0, kNotHex},
    };
    ExpectReads(rows, kHexInputFormat);
}

// The number may go on with its item's name, as completion writes it;
// only an enumeration's, and only the item's own name.
TEST(ReadIntegerTextTest, AnEnumerationsItemAfterItsNumber)
{
    EnumDescriptor mode;
    mode.AddNameValuePair(1, "Auto", nullptr, "");
    mode.AddNameValuePair(2, "Static Addr", nullptr, "");
    mode.AddNameValuePair(4294967294u, "Minus Two", nullptr, "");
    IntegerDescriptor level;
    const std::vector<TextRow> rows = {
        {"1 (Auto)", true, 1, ""},
        {"2 (Static Addr)", true, 2, ""},
        {"2\t (Static Addr)", true, 2, ""},
        {"0x2 (Static Addr)", true, 2, ""},
        {"4294967294 (Minus Two)", true, -2, ""},
        {"-2 (Minus Two)", true, -2, ""},
        {"1 (Static Addr)", false, 0, "(Static Addr) is not the name of item 1 (Auto)"},
        {"3 (Auto)", false, 0, "(Auto) names no item: no item has the value 3"},
        {"1 (Auto) ", false, 0, kNotDecimal},
        {"1(Auto)", false, 0, kNotDecimal},
        {"1 Auto", false, 0, kNotDecimal},
        {"01 (Auto)", false, 0, kLeadingZero},
    };
    ExpectReads(rows, kDecimalFormat, &mode);
    EXPECT_EQ(ReadIntegerText("1 (Auto)", kDecimalFormat, &level).why, kNotDecimal);
    EXPECT_EQ(ReadIntegerText("1 (Auto)", kDecimalFormat).why, kNotDecimal);
}

// Each text through the shell's set and the one-shot: the same value
// reaches the store, or neither sends anything and both say why.
TEST_F(InterpreterTest, TheOneShotAndTheShellReadAValueAlike)
{
    for (const TextRow& row : kDecimalRows) {
        SCOPED_TRACE(std::string("'") + row.text + "'");
        for (const bool oneShot : {false, true}) {
            ASSERT_TRUE(_local->SetIntegerValue(kLevel, 5));
            _config->sets = 0;
            int result = 0;
            if (oneShot) {
                result = OneShotSet(*_knobctl, "eParamID_Level", row.text) == kOneShotDone;
            } else {
                // The shell's words: quoted, so blanks and an empty text stay.
                result = _knobctl->ExecuteCommand((std::string("set Level \"") + row.text + "\"").c_str());
            }
            const std::string out = _out.Take();
            const std::string err = _err.Take();
            EXPECT_EQ(result, row.taken ? 1 : 0) << (oneShot ? "one-shot" : "shell");
            EXPECT_EQ(_config->sets, row.taken ? 1 : 0) << (oneShot ? "one-shot" : "shell");
            EXPECT_EQ(_local->GetIntegerValue(kLevel), row.taken ? row.value : 5);
            if (row.taken) {
                EXPECT_EQ(err, "");
            } else if (oneShot) {
                EXPECT_EQ(out, "false\n");
                EXPECT_EQ(err, "Invalid value " + std::string(row.text) + ": " + row.why + "\n");
            } else {
                EXPECT_EQ(out, "set failed\n");
                EXPECT_EQ(err, "set: invalid value " + std::string(row.text) + ": " + row.why + "\n");
            }
        }
    }
}

// After hex, both read hexadecimal; the item completion writes is taken
// by both.
TEST_F(InterpreterTest, TheFormatAndAnItemHoldForBoth)
{
    Run("hex");
    EXPECT_EQ(OneShotSet(*_knobctl, "eParamID_Level", "1a"), kOneShotDone);
    EXPECT_EQ(_local->GetIntegerValue(kLevel), 26);
    EXPECT_EQ(_out.Take(), "true\n");
    Table({{"set Level 1b", 1, "eParamID_Level = 0x1B\n", ""}});
    Run("decimal");
    EXPECT_EQ(OneShotSet(*_knobctl, "eParamID_Mode", "2 (Manual)"), kOneShotDone);
    EXPECT_EQ(_local->GetIntegerValue(kMode), 2);
    EXPECT_EQ(_out.Take(), "true\n");
    Table({
        {"set Mode 5 (Off)", 1, "eParamID_Mode = 5\n", ""},
        {"set Mode 1 (Off)", 0, "set failed\n", "set: invalid value 1 (Off): (Off) is not the name of item 1 (Auto)\n"},
        {"set Mode Manual", 0, "set failed\n", "set: invalid value Manual: " + std::string(kNotDecimal) + "\n"},
        {"get Mode", 1, "eParamID_Mode == 5 (Off)\n", ""},
    });
    _out.Take();
    EXPECT_EQ(OneShotSet(*_knobctl, "eParamID_Mode", "Manual"), kOneShotIntegerRefused);
    EXPECT_EQ(_err.Take(), "Invalid value Manual: " + std::string(kNotDecimal) + "\n");
}

} // namespace
} // namespace knobtest
