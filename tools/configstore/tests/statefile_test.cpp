// The state file's bytes: the form values are written in, and what a file
// of any shape gives back (the well-formed lines' values) and why not all.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "configstore/statefile.h"

namespace {

using configstate::FormatState;
using configstate::ParsedState;
using configstate::ParseState;
using configstate::SavedValue;

SavedValue Integer(const char* name, std::int32_t value)
{
    SavedValue v;
    v.idName = name;
    v.integer = true;
    v.intValue = value;
    return v;
}

SavedValue Text(const char* name, const std::string& bytes)
{
    SavedValue v;
    v.idName = name;
    v.bytes = bytes;
    return v;
}

std::string Problems(const ParsedState& state)
{
    std::string out;
    for (const auto& p : state.problems)
        out += std::to_string(p.line) + ": " + p.what + "\n";
    return out;
}

TEST(StateFile, WritesOneLinePerValueBetweenVersionAndEnd)
{
    EXPECT_EQ(FormatState({Integer("eParamID_IPConfig", 2), Text("eParamID_SystemName", "studio box"),
                           Text("eParamID_PresetName_1", "say \"hi\" \\ \n\t\x7f\xc3\xa9"),
                           Integer("eParamID_Negative", -5)}),
              "tovik-configstore state 1\n"
              "eParamID_IPConfig 2\n"
              "eParamID_SystemName \"studio box\"\n"
              "eParamID_PresetName_1 \"say \\\"hi\\\" \\\\ \\x0A\\x09\\x7F\\xC3\\xA9\"\n"
              "eParamID_Negative -5\n"
              "end\n");
    EXPECT_EQ(FormatState({}), "tovik-configstore state 1\nend\n");
}

TEST(StateFile, EveryValueReadsBackAsWritten)
{
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += char(c);
    const std::vector<SavedValue> values = {
        Integer("eParamID_A", 0),         Integer("eParamID_B", INT32_MIN), Integer("eParamID_C", INT32_MAX),
        Text("eParamID_D", ""),           Text("eParamID_E", everyByte),    Text("eParamID_F", " lead and trail "),
        Text("eParamID_G", "\"\\x41\""), Text("eParamID_H", std::string(8192, 'y')),
    };
    const ParsedState state = ParseState(FormatState(values));
    EXPECT_TRUE(state.versionKnown);
    EXPECT_EQ(Problems(state), "");
    ASSERT_EQ(state.values.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].idName);
        EXPECT_EQ(state.values[i].idName, values[i].idName);
        EXPECT_EQ(state.values[i].integer, values[i].integer);
        EXPECT_EQ(state.values[i].intValue, values[i].intValue);
        EXPECT_EQ(state.values[i].bytes, values[i].bytes);
        EXPECT_EQ(state.values[i].line, i + 2);
    }
}

// A broken file gives the values of its well-formed lines (none when it is
// not this version's) and says what is wrong, by line (0: the file), and
// whether values may be gone without their names being known.
TEST(StateFile, BrokenFilesSayWhyAndGiveWhatIsWhole)
{
    const std::string head = "tovik-configstore state 1\n";
    const struct {
        const char* name;
        std::string bytes;
        bool versionKnown;
        std::vector<std::string> names; // of the values given
        std::string problems;
        bool namelessLoss;
    } cases[] = {
        {"empty", "", false, {}, "0: the file is empty\n", true},
        {"garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\n\xff\xfe", 12), false, {},
         "1: not a state file: the first line is not \"tovik-configstore state 1\"\n", true},
        {"another version", "tovik-configstore state 2\neParamID_A 1\nend\n", false, {},
         "1: written by another version of the format (2); this store reads \"tovik-configstore state 1\"\n", true},
        {"another version, its name shown safely", "tovik-configstore state \x1b[2J\n", false, {},
         "1: written by another version of the format (?[2J); this store reads \"tovik-configstore state 1\"\n", true},
        {"no version line", "eParamID_A 1\nend\n", false, {},
         "1: not a state file: the first line is not \"tovik-configstore state 1\"\n", true},
        {"version line cut short", "tovik-configstore st", false, {},
         "1: not a state file: the first line is not \"tovik-configstore state 1\"\n", true},
        {"cut in a line", head + "eParamID_A 1\neParamID_B \"stud", true, {"eParamID_A"},
         "3: cut short\n0: no end line: the file is cut short\n", true},
        {"cut after a line", head + "eParamID_A 1\n", true, {"eParamID_A"}, "0: no end line: the file is cut short\n",
         true},
        {"end without its line feed", head + "eParamID_A 1\nend", true, {"eParamID_A"}, "", false},
        {"text after the end", head + "eParamID_A 1\nend\neParamID_B 2\n", true, {"eParamID_A"},
         "4: text after the end line\n", true},
        {"text after the end, cut short", head + "eParamID_A 1\nend\neParamID_B 2", true, {"eParamID_A"},
         "4: text after the end line\n", true},
        {"a second end line, cut short", head + "eParamID_A 1\nend\nend", true, {"eParamID_A"},
         "4: text after the end line\n", true},
        {"CR LF line ends", "tovik-configstore state 1\r\neParamID_A 1\r\neParamID_B \"x\"\r\nend\r\n", true,
         {"eParamID_A", "eParamID_B"}, "", false},
        {"CR line ends", "tovik-configstore state 1\reParamID_A 1\reParamID_B \"x\"\rend\r", true,
         {"eParamID_A", "eParamID_B"}, "", false},
        {"CR LF cut short", "tovik-configstore state 1\r\neParamID_A 1\r\neParamID_B", true, {"eParamID_A"},
         "3: cut short\n0: no end line: the file is cut short\n", true},
        {"a CR in a quoted text ends its line",
         head + "eParamID_A \"one\rtwo\"\neParamID_B 2\nend\n", true, {"eParamID_B"},
         "2: eParamID_A: no closing quote\n3: not a name and a value\n", true},
        {"bad lines among good ones",
         head + "eParamID_A 1\n"
                "eParamID_B\n"
                "eParamID_C 2147483648\n"
                "eParamID_D -2147483649\n"
                "eParamID_E 12a\n"
                "eParamID_F \n"
                "eParamID_G \"open\n"
                "eParamID_H \"x\" y\n"
                "eParamID_I \"\\q\"\n"
                "eParamID_J \"\\x4\"\n"
                "eParamID_K \"tab\there\"\n"
                "e-ParamID 1\n"
                " 1\n"
                "\n"
                "eParamID_L 1\r\n"
                "eParamID_M -2147483648\n"
                "end\n",
         true,
         {"eParamID_A", "eParamID_L", "eParamID_M"},
         "3: not a name and a value\n"
         "4: eParamID_C: neither a 32-bit integer nor a quoted text\n"
         "5: eParamID_D: neither a 32-bit integer nor a quoted text\n"
         "6: eParamID_E: neither a 32-bit integer nor a quoted text\n"
         "7: eParamID_F: neither a 32-bit integer nor a quoted text\n"
         "8: eParamID_G: no closing quote\n"
         "9: eParamID_H: text after the closing quote\n"
         "10: eParamID_I: a backslash that is not \\\\, \\\" or \\xHH\n"
         "11: eParamID_J: a backslash that is not \\\\, \\\" or \\xHH\n"
         "12: eParamID_K: a byte that must be written \\xHH\n"
         "13: not a parameter name\n"
         "14: no parameter name\n"
         "15: not a name and a value\n",
         true},
        {"bad values of named parameters only", head + "eParamID_A 1\neParamID_B 12a\neParamID_C \"open\nend\n", true,
         {"eParamID_A"},
         "3: eParamID_B: neither a 32-bit integer nor a quoted text\n4: eParamID_C: no closing quote\n", false},
        {"too large", head + std::string(configstate::kMaxFileBytes, '#'), false, {},
         "0: larger than 4194304 bytes\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedState state = ParseState(c.bytes);
        EXPECT_EQ(state.versionKnown, c.versionKnown);
        std::vector<std::string> names;
        for (const SavedValue& v : state.values)
            names.push_back(v.idName);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(Problems(state), c.problems);
        EXPECT_EQ(state.namelessLoss, c.namelessLoss);
    }
}

// A problem about a named parameter's line says which.
TEST(StateFile, AProblemNamesTheParameterOfItsLine)
{
    const ParsedState state = ParseState("tovik-configstore state 1\neParamID_A 12a\ne-x 1\nend\n");
    ASSERT_EQ(state.problems.size(), 2u);
    EXPECT_EQ(state.problems[0].idName, "eParamID_A");
    EXPECT_EQ(state.problems[1].idName, "");
}

TEST(StateFile, ProblemsPastTheLimitAreCounted)
{
    std::string bytes = "tovik-configstore state 1\n";
    for (int i = 0; i < 1000; ++i)
        bytes += "x\n";
    const ParsedState state = ParseState(bytes);
    EXPECT_EQ(state.problems.size(), configstate::kMaxProblems);
    // 1000 bad lines and the missing end line.
    EXPECT_EQ(state.problemsLeftOut, 1001 - configstate::kMaxProblems);

    // Named problems left out hide their names.
    std::string named = "tovik-configstore state 1\n";
    for (size_t i = 0; i <= configstate::kMaxProblems; ++i)
        named += "eParamID_" + std::to_string(i) + " 12a\n";
    named += "end\n";
    const ParsedState many = ParseState(named);
    EXPECT_EQ(many.problemsLeftOut, 1u);
    EXPECT_TRUE(many.namelessLoss);
}

} // namespace
