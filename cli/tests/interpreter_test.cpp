// Every command of the interpreter: its exact output on each stream and its
// result, run in order on one fresh config.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "interpreterfixture.h"
#include "oneshot.h"
#include "paramlink/configlink.h"
#include "tempdir.h"

namespace knobtest {
namespace {

// Help's whole table, printed for an empty argument and also for "usage" and "what?", which pick
// help without naming it. Each row is the command name, one or two tabs to line up, then its text.
const std::string kAllHelp =
    "set\t\t<param_id_name> - Change a param value.\n"
    "get\t\t<param_id_name> - Display a param value.\n"
    "describe\t<param_id_name> - Display meta-data about a param.\n"
    "dump\t\t<param_id_name> - Display meta-data about a param and its current value.\n"
    "watch\t\t<param_id_name> - Watch for changes to a param.\n"
    "unwatch\t\t<param_id_name> - Stop watching a param.\n"
    "iswatched\t<param_id_name> - Determine if a param is being watched.\n"
    "watches\t\tDisplay a list of watched params.\n"
    "params\t\tDisplay a list of params.\n"
    "source\t\t<filename> - Run commands from a file.\n"
    "hex\t\tInput and display integer values in hexidecimal format.\n"
    "decimal\t\tInput and display integer values in decimal format.\n"
    "timing\t\tRun a timing test.\n"
    "factory\t\tSet param value to factory default.\n"
    "clips\t\tRun CLIPS.\n"
    "help\t\tDisplay this text.\n";

// One line per id, in the order FillTestTable adds the descriptors: id name, " - ", then display
// name. Level shows its name "Output Level", not its id name's tail.
const std::string kParams =
    "eParamID_Level - Output Level\n"
    "eParamID_Mode - Mode\n"
    "eParamID_Label - Label\n"
    "eParamID_Blob - Blob\n"
    "eParamID_Gain - Gain\n"
    "eParamID_Odd - Odd\n";

// Help's reply when its argument names no command. The whole rest of the line is quoted, blanks
// included, as "help nothing more" shows, followed by every command name, six to a line.
std::string NoMatch(const std::string& argument)
{
    return "No commands match `" + argument + "'.  Possibilties are:\n"
           "set\tget\tdescribe\tdump\twatch\tunwatch\t\n"
           "iswatched\twatches\tparams\tsource\thex\tdecimal\t\n"
           "timing\tfactory\tclips\thelp\t\n";
}

// Copied from the integer reader's messages. Both tables fail if that wording changes and these
// strings do not.
const std::string kNotDecimal = "not a number (an integer in decimal, or in hexadecimal after 0x)";
const std::string kOutOfRange = "out of range (-2147483648 to 4294967295)";

using CommandTest = InterpreterTest;

// A line with no keyword prints "Unknown command" and the line exactly as typed, trailing blanks
// included; only the empty line gives 1 silently. A bare "get" or "set" with nothing after it is
// no keyword, while "get " is one.
TEST_F(CommandTest, LinesWithoutAKeyword)
{
    Table({
        {"", 1, "", ""},
        {"bogus", 0, "Unknown command bogus\n", ""},
        {"get", 0, "Unknown command get\n", ""},
        {"set", 0, "Unknown command set\n", ""},
        {"   ", 0, "Unknown command    \n", ""},
    });
    // A null line gives 0 and only a standard error message, never "Unknown command".
    EXPECT_EQ(_knobctl->ExecuteCommand(nullptr), 0);
    EXPECT_EQ(_err.Take(), "command == NULL\n");
}

// An integer's value line ends in a blank even though Level has units, and an enum appends its
// item name in parentheses. Blob and Odd print nothing yet give 1. Words after the name are
// ignored. "xget Level" still reaches get but finds no argument.
TEST_F(CommandTest, GetPrintsValueLines)
{
    Table({
        {"get Level", 1, "eParamID_Level == 5 \n", ""},
        {"get eParamID_Level", 1, "eParamID_Level == 5 \n", ""},
        {"get Level extra words", 1, "eParamID_Level == 5 \n", ""},
        {"get Mode", 1, "eParamID_Mode == 1 (Auto)\n", ""},
        {"get Label", 1, "eParamID_Label == \"abc\"\n", ""},
        {"get Blob", 1, "", ""},
        {"get Odd", 1, "", ""},
        {"get Gain", 1, "eParamID_Gain == 0 \n", ""},
        {"get Nope", 0, "Invalid paramID eParamID_Nope\n", ""},
        {"get ", 0, "", "get: missing argument\n"},
        {"xget Level", 0, "", "get: missing argument\n"},
    });
}

// Set echoes what the store then holds, not the text typed. 4294967295 comes back as -1, and Mode
// 3 is stored though no item has that value, so get shows "(Invalid)". A string ends at its
// closing quote, and words after it refuse the set. An integer's whole remaining text goes to the
// reader, so "5 y" is refused as not a number. A lone opening quote sets the empty string. A
// keyword not at the start of the line ("foo set") gives 0 and prints nothing.
TEST_F(CommandTest, SetReadsBackWhatTheStoreHolds)
{
    Table({
        {"set Level 42", 1, "eParamID_Level = 42\n", ""},
        {"get Level", 1, "eParamID_Level == 42 \n", ""},
        {"set eParamID_Level -7", 1, "eParamID_Level = -7\n", ""},
        {"set Mode 2", 1, "eParamID_Mode = 2\n", ""},
        {"get Mode", 1, "eParamID_Mode == 2 (Manual)\n", ""},
        {"set Mode 3", 1, "eParamID_Mode = 3\n", ""},
        {"get Mode", 1, "eParamID_Mode == 3 (Invalid)\n", ""},
        {"set Label \"two  words\"", 1, "eParamID_Label = \"two  words\"\n", ""},
        {"get Label", 1, "eParamID_Label == \"two  words\"\n", ""},
        // Set exactly as written, blanks included.
        {"set Label \" lead\"", 1, "eParamID_Label = \" lead\"\n", ""},
        {"get Label", 1, "eParamID_Label == \" lead\"\n", ""},
        {"set Label \"  both ends  \"", 1, "eParamID_Label = \"  both ends  \"\n", ""},
        {"set Label \" \"", 1, "eParamID_Label = \" \"\n", ""},
        // What is not read as one value is not sent.
        {"set Label \"x\" y", 0, "set failed\n",
         "set: text after the value of eParamID_Label: y (a value with blanks goes in double quotes)\n"},
        {"set Label two words", 0, "set failed\n",
         "set: text after the value of eParamID_Label: words (a value with blanks goes in double quotes)\n"},
        {"set Label \"two  words\" more", 0, "set failed\n",
         "set: text after the value of eParamID_Label: more (a value with blanks goes in double quotes)\n"},
        {"get Label", 1, "eParamID_Label == \" \"\n", ""},
        {"set Level 5 y", 0, "set failed\n", "set: invalid value 5 y: " + kNotDecimal + "\n"},
        {"set Label \"", 1, "eParamID_Label = \"\"\n", ""},
        {"set Blob anything", 1, "", ""},
        {"set Blob", 1, "", ""},
        {"set Odd 1", 1, "Unknown Descriptor: eParamID_Odd\n", ""},
        {"set Nope 1", 0, "Invalid paramID eParamID_Nope\n",
         "config " + std::to_string(_configID) + " has no parameter eParamID_Nope\n"},
        {"foo set Level 1", 0, "", ""},
        {"set Nope", 0, "Invalid paramID eParamID_Nope\n",
         "config " + std::to_string(_configID) + " has no parameter eParamID_Nope\n"},
        {"set ", 0, "set failed\n", "set: missing argument\n"},
        {"set Level", 0, "set failed\n", "set: missing value for eParamID_Level\n"},
        {"set Label", 0, "set failed\n", "set: missing value for eParamID_Label\n"},
        {"set Level abc", 0, "set failed\n", "set: invalid value abc: " + kNotDecimal + "\n"},
        {"set Level 4294967296", 0, "set failed\n", "set: invalid value 4294967296: " + kOutOfRange + "\n"},
        {"set Level 4294967295", 1, "eParamID_Level = -1\n", ""},
        {"set Level 12abc", 0, "set failed\n", "set: invalid value 12abc: " + kNotDecimal + "\n"},
        {"get Level", 1, "eParamID_Level == -1 \n", ""},
    });
}

// After hex, input is hexadecimal with 0x optional, so "011" is 0x11, and output carries 0x.
// FFFFFFFF is echoed as 0xFFFFFFFF but reads as -1 once decimal is back. The range limit is the
// same as in decimal.
TEST_F(CommandTest, HexAndDecimalSwitchInputAndOutput)
{
    Table({
        {"set Level 42", 1, "eParamID_Level = 42\n", ""},
        {"hex", 1, "", ""},
        {"get Level", 1, "eParamID_Level == 0x2A \n", ""},
        {"set Level ff", 1, "eParamID_Level = 0xFF\n", ""},
        {"set Level 0x10", 1, "eParamID_Level = 0x10\n", ""},
        {"set Level 011", 1, "eParamID_Level = 0x11\n", ""},
        {"set Level FFFFFFFF", 1, "eParamID_Level = 0xFFFFFFFF\n", ""},
        {"set Level 1FFFFFFFF", 0, "set failed\n", "set: invalid value 1FFFFFFFF: " + kOutOfRange + "\n"},
        {"set Level zz", 0, "set failed\n",
         "set: invalid value zz: not a number (an integer in hexadecimal, 0x optional)\n"},
        {"get Mode", 1, "eParamID_Mode == 0x1 (Auto)\n", ""},
        {"decimal", 1, "", ""},
        {"get Level", 1, "eParamID_Level == -1 \n", ""},
        {"set Level 10", 1, "eParamID_Level = 10\n", ""},
    });
}

// The wrapper refuses before the store sees the set, so there is no reason on standard error and
// Level keeps its default 5. Factory goes through the same refused sets.
TEST_F(CommandTest, RefusedSetsFail)
{
    _config->refuseSets = true;
    Table({
        {"set Level 1", 0, "set failed\n", ""},
        {"set Label x", 0, "set failed\n", ""},
        {"factory Level", 0, "set failed\n", ""},
        {"factory Label", 0, "set failed\n", ""},
        {"factory Blob", 0, "set failed\n", ""},
        {"get Level", 1, "eParamID_Level == 5 \n", ""},
    });
}

// A set the store refuses prints "set failed" (or "false") and, on a line
// of its own on standard error, the store's reason.
TEST_F(CommandTest, ARefusedSetSaysTheStoresReason)
{
    // On the store's own config, which keeps the reason of its last set.
    Knobctl direct(0, nullptr, _local, nullptr, _out.File(), _err.File());
    // Undoes the hold when the test leaves, even through a failed ASSERT. Config ids are reused by
    // later tests, so a hold left behind would reach them.
    struct Hold {
        eConfigID_t id;
        ~Hold() { HoldIntegersToTable(id, IntegerHold::None); }
    } hold{_configID};
    // The expected reason lists Mode's values ascending (1, 2, 5), though FillTestTable adds them
    // as 5, 1, 2.
    ASSERT_TRUE(HoldIntegersToTable(_configID, IntegerHold::EverySet));
    const std::string why =
        "3 is not a value of parameter eParamID_Mode of config " + std::to_string(_configID) + " (it holds 1, 2, 5)\n";
    EXPECT_EQ(direct.ExecuteCommand("set Mode 3"), 0);
    EXPECT_EQ(_out.Take(), "set failed\n");
    EXPECT_EQ(_err.Take(), why);
    // The one-shot prints "false" and puts "Set failed" on its own line before the same reason.
    EXPECT_EQ(OneShotSet(direct, "eParamID_Mode", "3"), kOneShotIntegerRefused);
    EXPECT_EQ(_out.Take(), "false\n");
    EXPECT_EQ(_err.Take(), "Set failed\n" + why);
    EXPECT_EQ(_local->GetIntegerValue(kMode), 1);
}

// A data value the store refuses prints "setdata failed" and the store's
// reason, as a set does.
TEST_F(CommandTest, ARefusedSetdataSaysTheStoresReason)
{
    Knobctl direct(0, nullptr, _local, nullptr, _out.File(), _err.File());
    tovik::test::TempDir tmp("knobctl-toolong");
    const std::string file = tmp.File("blob");
    // 2u << 20 is 2097152 bytes, the size the expected reason names. Only that phrase is checked,
    // not the rest of the message.
    std::ofstream(file) << std::string(2u << 20, 'x');
    EXPECT_EQ(direct.ExecuteCommand(("setdata Blob " + file).c_str()), 0);
    EXPECT_EQ(_out.Take(), "setdata failed\n");
    const std::string why = _err.Take();
    EXPECT_NE(why.find("a value of 2097152 bytes for parameter eParamID_Blob of config " +
                       std::to_string(_configID) + " is too long"),
              std::string::npos)
        << why;
}

// Factory writes each descriptor's default and echoes it as set does. Blob has no default bytes,
// so it shows "0 bytes". Odd, of no value kind, prints nothing and still gives 1.
TEST_F(CommandTest, FactoryRestoresDefaults)
{
    Table({
        {"set Level 50", 1, "eParamID_Level = 50\n", ""},
        {"set Label xyz", 1, "eParamID_Label = \"xyz\"\n", ""},
        {"factory Level", 1, "eParamID_Level = 5\n", ""},
        {"factory Label", 1, "eParamID_Label = \"abc\"\n", ""},
        {"factory Blob", 1, "eParamID_Blob = \"0 bytes\"\n", ""},
        {"factory Mode", 1, "eParamID_Mode = 1\n", ""},
        {"factory Odd", 1, "", ""},
        {"factory Nope", 0, "Invalid paramID eParamID_Nope\n", ""},
        {"factory", 0, "", "factory: missing argument\n"},
    });
}

TEST_F(CommandTest, ParamsListsEveryIdNameAndName)
{
    Table({{"params", 1, kParams, ""}});
}

// Both the id with no descriptor and the hidden Mode are left out, and params still gives 1.
TEST_F(CommandTest, IdsWithoutADescriptorAreSkipped)
{
    _config->extraIds = {kNoDescriptor};
    _config->hidden = {kMode};
    Table({
        {"params", 1,
         "eParamID_Level - Output Level\n"
         "eParamID_Label - Label\n"
         "eParamID_Blob - Blob\n"
         "eParamID_Gain - Gain\n"
         "eParamID_Odd - Odd\n",
         ""},
    });
    // A new interpreter builds its completion names the same way.
    Knobctl other(0, nullptr, _config.get(), nullptr, _out.File(), _err.File());
    // Constructing a Knobctl rebuilds ParamNameList from the wrapper's ids. The names drop the
    // eParamID_ prefix and skip the same two ids.
    EXPECT_EQ(ParamNameList, (std::vector<std::string>{"Level", "Label", "Blob", "Gain", "Odd"}));
}

// A known argument narrows help to that command's row. "help decimal" runs decimal, an earlier
// keyword, and prints nothing. "help set more" behaves like "foo set Level 1": set not at the line
// start gives 0 silently.
TEST_F(CommandTest, HelpPrintsMatchingRows)
{
    Table({
        {"help", 1, kAllHelp, ""},
        {"help ", 1, kAllHelp, ""},
        {"usage", 1, kAllHelp, ""},
        {"what?", 1, kAllHelp, ""},
        {"help set", 1, "set\t\t<param_id_name> - Change a param value.\n", ""},
        {"help iswatched", 1, "iswatched\t<param_id_name> - Determine if a param is being watched.\n", ""},
        {"help clips", 1, "clips\t\tRun CLIPS.\n", ""},
        {"help nothing", 1, NoMatch("nothing"), ""},
        {"help nothing more", 1, NoMatch("nothing more"), ""},
        // An earlier keyword in the argument runs its own command.
        {"help decimal", 1, "", ""},
        {"help set more", 0, "", ""},
        {"clips", 1, "clips command disabled\n\n", ""},
    });
}

// hex and decimal come before describe and dump in the keyword order. So "describe hexagon"
// switches to hex output, as the 0x5 shows, and "dump decimals" switches back.
TEST_F(CommandTest, AnEarlierKeywordInsideANameWins)
{
    Table({
        {"describe hexagon", 1, "", ""},
        {"get Level", 1, "eParamID_Level == 0x5 \n", ""},
        {"dump decimals", 1, "", ""},
        {"dump params", 1, kParams, ""},
    });
}

// The keywords' order: of two a line holds, the earlier in this order
// picks the command wherever it stands in the line.
TEST(PickCommandTest, TheEarlierKeywordPicksTheCommand)
{
    // Each line puts the later keyword first. The pick follows the fixed order set, get, setdata,
    // getdata, unwatch, watch, iswatched, watches, params, source, hex, decimal, describe, dump,
    // timing, factory, help, clips, exit, not the position in the line.
    const struct {
        const char* line;
        const char* command;
    } cases[] = {
        {"set x 1", "set"},
        {"setdata get x", "get"},
        {"getdata setdata x", "setdata"},
        {"unwatch getdata x", "getdata"},
        {"watch unwatch x", "unwatch"},
        {"iswatched watch x", "watch"},
        {"watches iswatched x", "iswatched"},
        {"params watches", "watches"},
        {"source params", "params"},
        {"hex source", "source"},
        {"decimal hex", "hex"},
        {"describe decimal", "decimal"},
        {"dump describe", "describe"},
        {"timing dump", "dump"},
        {"factory timing", "timing"},
        {"usage factory", "factory"},
        {"clips help", "help"},
        {"clips ?", "help"},
        {"exit clips", "clips"},
        {"exit", "exit"},
        {"usage", "help"},
    };
    for (const auto& c : cases) {
        const CommandTableRow* row = PickCommand(c.line);
        ASSERT_NE(row, nullptr) << c.line;
        EXPECT_STREQ(row->name, c.command) << c.line;
    }
    // None of these picks a command: a bare "get" lacks its following blank, "unwatched" holds no
    // blank at all, and "Set" shows the match is case-sensitive.
    for (const char* none : {"", "bogus", "get", "unwatched", "Set x 1"})
        EXPECT_EQ(PickCommand(none), nullptr) << none;
}

// Exit may stand anywhere in the line. The fixture's handler counts instead of ending the process,
// so two lines give two exits.
TEST_F(CommandTest, ExitCallsTheExitHandler)
{
    Table({{"exit", 1, "", ""}, {"please exit now", 1, "", ""}});
    EXPECT_EQ(_exits, 2);
}

// A 5000-character word passes whole into error messages and string values, with no cut at any
// fixed length.
TEST_F(CommandTest, WordsOfAnyLength)
{
    const std::string name(5000, 'n');
    Table({
        {"get " + name, 0, "Invalid paramID eParamID_" + name + "\n", ""},
        {"set " + name + " 1", 0, "Invalid paramID eParamID_" + name + "\n",
         "config " + std::to_string(_configID) + " has no parameter eParamID_" + name + "\n"},
        {"set Label " + name, 1, "eParamID_Label = \"" + name + "\"\n", ""},
        {"watch " + name, 0, "Invalid paramID eParamID_" + name + "\n", ""},
    });
}

// Timing needs exactly a full id name and an integer. It writes two Elapsed lines to standard
// error and leaves Level at the given value. A short name like "Level" is reported but still gives
// 1. 2147483647 shows the largest int is accepted.
TEST_F(CommandTest, TimingReadsAndWritesAThousandTimes)
{
    const std::regex elapsed("Elapsed ms = [0-9]+, per request [0-9]+\n"
                             "Elapsed ms = [0-9]+, per request [0-9]+\n");
    CommandResult r = Run("timing eParamID_Level 7");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_match(r.err, elapsed)) << r.err;
    // The last of the alternating writes puts the start value back.
    Table({
        {"get Level", 1, "eParamID_Level == 7 \n", ""},
        {"timing Level 7", 1, "", "Invalid paramid Level\n"},
        {"timing eParamID_Level", 0, "", "Incorrect number of arguments\n"},
        {"timing eParamID_Level x", 0, "", "Incorrect number of arguments\n"},
        {"timing", 0, "", "Incorrect number of arguments\n"},
    });
    r = Run("timing eParamID_Level 2147483647");
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(std::regex_match(r.err, elapsed)) << r.err;
    Table({{"get Level", 1, "eParamID_Level == 2147483647 \n", ""}});
}

// _tmp is declared before _dir, so the directory exists when _dir copies its path. Members are
// built in declaration order.
class DataFileTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        ASSERT_FALSE(_dir.empty());
    }
    // Reads the whole file in binary, so an embedded NUL survives the comparison.
    std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    tovik::test::TempDir _tmp{"knobctl-data"};
    const std::string _dir = _tmp.Path();
};

// The input holds 14 bytes with a NUL inside, so the byte count and the read-back show the data is
// not cut at the NUL. setdata on a non-data parameter and a missing input file each print a
// message yet give 1. An unwritable output path gives 0.
TEST_F(DataFileTest, SetDataAndGetDataMoveBytesThroughFiles)
{
    const std::string in = _dir + "/in.bin";
    const std::string out = _dir + "/out.bin";
    const std::string empty = _dir + "/empty.bin";
    {
        std::ofstream f(in, std::ios::binary);
        f << std::string("bytes\0with nul", 14);
    }
    Table({
        {"getdata Blob " + empty, 1, "0 bytes written to " + empty + "\n", ""},
        {"setdata Blob " + in, 1, "14 bytes saved to eParamID_Blob\n", ""},
        {"getdata eParamID_Blob " + out, 1, "14 bytes written to " + out + "\n", ""},
        {"setdata Level " + in, 1, "The descriptor for eParamID_Level is not a DataDescriptor\n", ""},
        {"getdata Level " + out, 1, "", ""},
        {"setdata Blob " + _dir + "/missing", 1, "unable to read data file " + _dir + "/missing\n", ""},
        {"getdata Blob " + _dir + "/no/such/dir", 0, "unable to write to " + _dir + "/no/such/dir\n", ""},
        {"setdata Nope " + in, 0, "Invalid paramID eParamID_Nope\n", ""},
        {"x setdata Blob " + in, 0, "", ""},
        {"setdata Blob", 0, "", "setdata: missing argument\n"},
        {"getdata Blob", 0, "", "getdata: missing argument\n"},
        {"setdata ", 0, "", "setdata: missing argument\n"},
    });
    EXPECT_EQ(Read(out), std::string("bytes\0with nul", 14));
    // getdata of an empty Blob still creates the file, empty.
    EXPECT_TRUE(std::ifstream(empty).good());
    EXPECT_EQ(Read(empty), "");
    _config->refuseSets = true;
    Table({{"setdata Blob " + in, 0, "setdata failed\n", ""}});
}

} // namespace
} // namespace knobtest
