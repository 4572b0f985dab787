// The replay script format: what each command takes and the errors a
// mistyped script gets.
#include <gtest/gtest.h>

#include "replayscript.h"

namespace {

using replay::Step;

// Parses one script that uses every verb and checks where each argument lands in its Step.
TEST(ReplayScript, ReadsEveryCommand)
{
    // Nineteen script lines give seventeen steps: the leading comment line and the blank line are
    // counted for numbering but produce no step.
    const char* text =
        "# two converters, one plugged later\n"
        "converter tty0 --type 7 --fault busy,code=0x8c   # skipped\n"
        "converter tty1 --type 5\n"
        "unplug tty1\n"
        "start\n"
        "\n"
        "plug tty1 --type 14\n"
        "wait-log \"No mini found for pos 0\"\n"
        "set 1 eParamID_Name \"two words\"\n"
        "wait-value 0 eParamID_DeviceCount 0\n"
        "wait 250\n"
        "dump 0 eParamID_Device_1_* eParamID_DeviceCount\n"
        "dump 2\n"
        "status tty1 43 0x00 0xFF\n"
        "watch 1 eParamID_CfgInMode eParamID_CfgOut*\n"
        "wait-reads tty1 2\n"
        "heard\n"
        "memory tty1\n"
        R"(wait-value 1 eParamID_Proxy "{\"x\":\"a\\b\"}")" "\n";
    replay::Script script;
    std::string error;
    // ASSERT stops the test here, so the indexing below never runs on a short list; the parse
    // error is printed on failure.
    ASSERT_TRUE(replay::ParseScript(text, script, &error)) << error;
    ASSERT_EQ(script.steps.size(), 17u);
    const Step& first = script.steps[0];
    EXPECT_EQ(first.kind, Step::Kind::Converter);
    // The comment-only first line of the script still counts, so the first step reports line two.
    EXPECT_EQ(first.line, 2);
    EXPECT_EQ(first.name, "tty0");
    // The trailing # comment is cut off, while busy,code=0x8c stays one word because it has no
    // blank.
    EXPECT_EQ(first.args, (std::vector<std::string>{"--type", "7", "--fault", "busy,code=0x8c"}));
    // Index 1 is the tty1 declaration; an unplug before start is accepted.
    EXPECT_EQ(script.steps[2].kind, Step::Kind::Unplug);
    EXPECT_EQ(script.steps[3].kind, Step::Kind::Start);
    EXPECT_EQ(script.steps[4].kind, Step::Kind::Plug);
    // plug keeps only its own options, not those given when tty1 was declared.
    EXPECT_EQ(script.steps[4].args, (std::vector<std::string>{"--type", "14"}));
    // The quoted text arrives as one word, without its quotes.
    EXPECT_EQ(script.steps[5].value, "No mini found for pos 0");
    EXPECT_EQ(script.steps[6].kind, Step::Kind::Set);
    EXPECT_EQ(script.steps[6].config, 1);
    EXPECT_EQ(script.steps[6].name, "eParamID_Name");
    EXPECT_EQ(script.steps[6].value, "two words");
    EXPECT_EQ(script.steps[7].kind, Step::Kind::WaitValue);
    EXPECT_EQ(script.steps[8].ms, 250);
    EXPECT_EQ(script.steps[9].args, (std::vector<std::string>{"eParamID_Device_1_*", "eParamID_DeviceCount"}));
    EXPECT_EQ(script.steps[10].config, 2);
    // A dump given only a config keeps an empty pattern list.
    EXPECT_TRUE(script.steps[10].args.empty());
    EXPECT_EQ(script.steps[11].kind, Step::Kind::Status);
    EXPECT_EQ(script.steps[11].name, "tty1");
    // Status arguments are stored as written: the register first, and the hex bytes are not
    // converted.
    EXPECT_EQ(script.steps[11].args, (std::vector<std::string>{"43", "0x00", "0xFF"}));
    EXPECT_EQ(script.steps[12].kind, Step::Kind::Watch);
    EXPECT_EQ(script.steps[12].config, 1);
    EXPECT_EQ(script.steps[12].args, (std::vector<std::string>{"eParamID_CfgInMode", "eParamID_CfgOut*"}));
    EXPECT_EQ(script.steps[13].kind, Step::Kind::WaitReads);
    EXPECT_EQ(script.steps[13].name, "tty1");
    EXPECT_EQ(script.steps[13].count, 2);
    // heard is accepted because a watch came on an earlier line.
    EXPECT_EQ(script.steps[14].kind, Step::Kind::Heard);
    EXPECT_EQ(script.steps[15].kind, Step::Kind::Memory);
    EXPECT_EQ(script.steps[15].name, "tty1");
    // A backslash in quotes takes the next character as it is.
    EXPECT_EQ(script.steps[16].value, R"({"x":"a\b"})");
}

// Each bad script must fail with exactly this message, line prefix included, so rewording a parser
// error means updating its case here.
TEST(ReplayScript, MistakesNameTheirLine)
{
    // Among the cases: wait -5 fails the digit check, not the limit. A backslash before the final
    // quote leaves it open. status a 63 1 2 runs one byte past the image. converter a alone fails
    // with no start on its only line.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"start\nfrobnicate\n", "line 2: unknown command \"frobnicate\""},
        {"converter\nstart\n", "line 1: converter needs a name of letters, digits and '_'"},
        {"converter tty/0\nstart\n", "line 1: converter needs a name of letters, digits and '_'"},
        {"converter a\nconverter a\nstart\n", "line 2: converter a declared twice"},
        {"start\nconverter a\n", "line 2: converters are declared before start"},
        {"start\nplug a\n", "line 2: no converter a"},
        {"converter a\nstart\nunplug b\n", "line 3: unplug needs the name of a declared converter"},
        {"start\nstart\n", "line 2: start given twice"},
        {"start now\n", "line 1: start takes nothing"},
        {"dump 0\n", "line 1: dump comes after start"},
        {"converter a\n", "line 1: no start"},
        {"start\nwait 60001\n", "line 2: wait needs milliseconds, at most 60000"},
        {"start\nwait -5\n", "line 2: wait needs milliseconds, at most 60000"},
        {"start\nwait-log \"open\n", "line 2: unclosed quote"},
        {"start\nwait-log \"open\\\"\n", "line 2: unclosed quote"},
        {"start\nwait-log a b\n", "line 2: wait-log needs one text (quote it when it has blanks)"},
        {"start\nset 5 eParamID_X 1\n", "line 2: set needs a config (0 to 4), an id name and a value"},
        {"start\nset 1 DeviceCount 1\n", "line 2: set needs a config (0 to 4), an id name and a value"},
        {"start\nwait-value 1 eParamID_X\n", "line 2: wait-value needs a config (0 to 4), an id name and a value"},
        {"start\ndump\n", "line 2: dump needs a config (0 to 4)"},
        {"converter a\nstart\nstatus a 43\n",
         "line 3: status needs a declared converter, a register 0 to 63 and bytes within the image"},
        {"converter a\nstart\nstatus b 43 1\n",
         "line 3: status needs a declared converter, a register 0 to 63 and bytes within the image"},
        {"converter a\nstart\nstatus a 64 1\n",
         "line 3: status needs a declared converter, a register 0 to 63 and bytes within the image"},
        {"converter a\nstart\nstatus a 63 1 2\n",
         "line 3: status needs a declared converter, a register 0 to 63 and bytes within the image"},
        {"converter a\nstart\nstatus a 43 0x100\n",
         "line 3: status needs a declared converter, a register 0 to 63 and bytes within the image"},
        {"converter a\nstatus a 43 1\nstart\n", "line 2: status comes after start"},
        {"start\nwatch 1\n", "line 2: watch needs a config (0 to 4) and id name patterns"},
        {"start\nwatch 5 eParamID_X\n", "line 2: watch needs a config (0 to 4) and id name patterns"},
        {"watch 1 eParamID_X\nstart\n", "line 1: watch comes after start"},
        {"converter a\nstart\nwait-reads a 1\n", "line 3: wait-reads comes after watch"},
        {"start\nheard\n", "line 2: heard comes after watch"},
        {"converter a\nstart\nmemory b\n", "line 3: memory needs the name of a declared converter"},
        {"converter a\nmemory a\nstart\n", "line 2: memory comes after start"},
        {"start\nwatch 1 eParamID_X\nheard now\n", "line 3: heard takes nothing"},
        {"converter a\nstart\nwatch 1 eParamID_X\nwait-reads b 1\n",
         "line 4: wait-reads needs a declared converter and a count, 1 to 100"},
        {"converter a\nstart\nwatch 1 eParamID_X\nwait-reads a 0\n",
         "line 4: wait-reads needs a declared converter and a count, 1 to 100"},
    };
    // A fresh Script for each case, so steps left by one case cannot affect the next.
    for (const auto& c : cases) {
        replay::Script script;
        std::string error;
        // The script text is printed with any failure, to show which case broke.
        EXPECT_FALSE(replay::ParseScript(c.text, script, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Covers exact names, each wildcard, a pattern needing the star to back up, and the edge cases of
// an empty name and a pattern shorter than the name.
TEST(ReplayScript, NamePatterns)
{
    // '*' against the empty name matches because trailing stars are skipped. eParamID_Dev fails
    // because a pattern without a star must cover the whole name.
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"eParamID_DeviceCount", "eParamID_DeviceCount", true},
        {"eParamID_Device*", "eParamID_Device_1_Type", true},
        {"eParamID_Device_?_Type", "eParamID_Device_3_Type", true},
        {"eParamID_Device_?_Type", "eParamID_Device_3_SN", false},
        {"*_SN", "eParamID_Device_2_SN", true},
        {"*", "", true},
        {"eParamID_Dev", "eParamID_Device", false},
        {"eParamID_*_*_Name", "eParamID_Device_4_Name", true},
    };
    // Both the pattern and the name are printed on a mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(replay::NameMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

} // namespace
