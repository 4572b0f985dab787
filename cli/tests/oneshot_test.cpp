// The one-shot get and set: output, statuses and number reading.
#include <gtest/gtest.h>

#include "interpreterfixture.h"
#include "oneshot.h"

namespace knobtest {
namespace {

// Each case takes and clears the captured stdout and stderr, so it sees only its own text. An
// unknown name gives status 1 and an empty stdout, so a script cannot read an error as a value.
TEST_F(InterpreterTest, OneShotGet)
{
    const struct {
        const char* name;
        int status;
        const char* out;
        std::string err;
    } cases[] = {
        {"eParamID_Level", 0, "5\n", ""},
        {"eParamID_Mode", 0, "1\n", ""},
        {"eParamID_Label", 0, "abc\n", ""},
        // No such name: nothing a script could read as a value.
        {"Level", 1, "", "Get failed\nno parameter Level in config " + std::to_string(_configID) + "\n"},
        {"eParamID_Nope", 1, "",
         "Get failed\nno parameter eParamID_Nope in config " + std::to_string(_configID) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OneShotGet(*_knobctl, c.name), c.status);
        EXPECT_EQ(_out.Take(), c.out);
        EXPECT_EQ(_err.Take(), c.err);
    }
    // A shell command changes how the one-shot prints: 5 now prints as 0x5.
    Run("hex");
    EXPECT_EQ(OneShotGet(*_knobctl, "eParamID_Level"), 0);
    EXPECT_EQ(_out.Take(), "0x5\n");
}

// Each row is checked again by a one-shot get. Refused inputs leave 12, the value from the last
// accepted row. Values wrap to 32 bits: 0x1F reads back as 31, and 0xFFFFFFFF (4294967295) as
// 4294967295 − 2^32 = −1. 0x100000000 is one past the upper limit, so it is refused.
TEST_F(InterpreterTest, OneShotSet)
{
    const struct {
        const char* name;
        const char* value;
        int status;
        const char* out;
        std::string err;
        const char* after;  // the one-shot get afterwards
    } cases[] = {
        {"eParamID_Level", "42", 0, "true\n", "", "42\n"},
        {"eParamID_Level", "0x1F", 0, "true\n", "", "31\n"},
        {"eParamID_Level", "-3", 0, "true\n", "", "-3\n"},
        {"eParamID_Level", "0xFFFFFFFF", 0, "true\n", "", "-1\n"},
        {"eParamID_Level", "12", 0, "true\n", "", "12\n"},
        // Read as the shell reads it, or not sent (ReadIntegerText's cases).
        {"eParamID_Level", "010", 2, "false\n",
         "Invalid value 010: a leading 0 could mean octal or decimal: write the number without it, or in "
         "hexadecimal after 0x\n",
         "12\n"},
        {"eParamID_Level", "12abc", 2, "false\n",
         "Invalid value 12abc: not a number (an integer in decimal, or in hexadecimal after 0x)\n", "12\n"},
        {"eParamID_Level", "0x100000000", 2, "false\n",
         "Invalid value 0x100000000: out of range (-2147483648 to 4294967295)\n", "12\n"},
        {"eParamID_Level", "abc", 2, "false\n",
         "Invalid value abc: not a number (an integer in decimal, or in hexadecimal after 0x)\n", "12\n"},
        {"eParamID_Label", "two words", 0, "true\n", "", "two words\n"},
        {"Level", "1", 1, "", "Set failed\nno parameter Level in config " + std::to_string(_configID) + "\n",
         "12\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        EXPECT_EQ(OneShotSet(*_knobctl, c.name, c.value), c.status);
        EXPECT_EQ(_out.Take(), c.out);
        EXPECT_EQ(_err.Take(), c.err);
        // Rows with an unknown name such as "Level" are checked through eParamID_Level.
        const std::string name = std::string(c.name).find("Label") != std::string::npos ? "eParamID_Label"
                                                                                         : "eParamID_Level";
        OneShotGet(*_knobctl, name);
        EXPECT_EQ(_out.Take(), c.after);
    }
}

TEST_F(InterpreterTest, OneShotSetRefused)
{
    // Every set is refused by the store, even for a valid name and value.
    _config->refuseSets = true;
    EXPECT_EQ(OneShotSet(*_knobctl, "eParamID_Level", "1"), 2);
    EXPECT_EQ(_out.Take(), "false\n");
    EXPECT_EQ(_err.Take(), "Set failed\n");
    // The same refusal gives 3 for this parameter where it gave 2 for eParamID_Level.
    EXPECT_EQ(OneShotSet(*_knobctl, "eParamID_Label", "x"), 3);
    EXPECT_EQ(_out.Take(), "false\n");
    EXPECT_EQ(_err.Take(), "Set failed\n");
}

} // namespace
} // namespace knobtest
