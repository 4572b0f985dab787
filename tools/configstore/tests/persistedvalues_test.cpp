// Which of the box's parameters the state file keeps, what a snapshot of
// the store holds, and how a file's values are taken into the store: what
// the box's table or the store refuses is said, the rest taken, a group of
// settings whole or not at all, and each value taken or left is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "boxconfig.h"
#include "configstore/persistedvalues.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace configstate {
// Lets gtest print a NamedLine in a failed expectation as name@line, for example
// eParamID_IPConfig@2.
void PrintTo(const NamedLine& v, std::ostream* out)
{
    *out << v.idName << "@" << v.line;
}
} // namespace configstate

namespace {

using configstate::NamedLine;
using configstate::ParsedState;
using configstate::ParseState;
using configstate::PersistedValues;
using configstate::SavedValue;

using BoxValues = BoxConfig;

// The persisting set must be exactly eight named settings plus ten preset names, 18 in all, and
// Count must agree.
TEST_F(BoxValues, TheParametersThatPersistAreKept)
{
    open(2);
    const PersistedValues persisted(*_table);
    std::set<std::string> kept;
    // Walks every parameter of the table, so any parameter that persists by mistake shows up as an
    // extra name.
    for (eParam_t p : _table->GetParamIDs())
        if (persisted.Persists(p))
            kept.insert(_table->GetParamIDName(p));
    std::set<std::string> expected = {"eParamID_IPConfig",         "eParamID_IPAddress",
                                      "eParamID_SubnetMask",       "eParamID_DefaultGateway",
                                      "eParamID_SystemName",       "eParamID_SSDP_Enable_Host",
                                      "eParamID_Authentication",   "eParamID_SystemPassword"};
    for (int preset = 1; preset <= 10; ++preset)
        expected.insert("eParamID_PresetName_" + std::to_string(preset));
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(persisted.Count(), expected.size());
}

// A snapshot holds only persisting parameters whose value differs from the default; setting one to
// its default, as PresetName_3 to "Preset 3", leaves it out like one never set.
TEST_F(BoxValues, ASnapshotHoldsThePersistingValuesOffTheirDefaults)
{
    open(3);
    const PersistedValues persisted(*_table);
    std::vector<SavedValue> values;
    ASSERT_TRUE(persisted.Snapshot(_config, values));
    EXPECT_TRUE(values.empty()) << "a fresh store holds its defaults";

    ASSERT_TRUE(_config->SetStringValue(id("eParamID_SystemName"), "studio"));
    ASSERT_TRUE(_config->SetIntegerValue(id("eParamID_IPConfig"), 2));
    ASSERT_TRUE(_config->SetStringValue(id("eParamID_PresetName_3"), "Preset 3")); // its default
    ASSERT_TRUE(_config->SetIntegerValue(id("eParamID_DeviceCount"), 3));           // ephemeral
    ASSERT_TRUE(_config->SetStringValue(id("eParamID_IPAddress_Actual"), "10.0.0.9"));
    ASSERT_TRUE(persisted.Snapshot(_config, values));
    // Of the five sets only IPConfig and SystemName remain: one is at its default and two do not
    // persist.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].idName, "eParamID_IPConfig"); // the table's order
    EXPECT_TRUE(values[0].integer);
    EXPECT_EQ(values[0].intValue, 2);
    EXPECT_EQ(values[1].idName, "eParamID_SystemName");
    EXPECT_FALSE(values[1].integer);
    EXPECT_EQ(values[1].bytes, "studio");

    // With the clients' sets that wait, each in its place, the last of a
    // parameter holding: one back at its default leaves the file.
    std::vector<SetToKeep> pending(4);
    pending[0].id = id("eParamID_PresetName_2");
    pending[0].kind = ValueKind::String;
    pending[0].bytes = "first";
    // A second set of the same parameter; only its later bytes, Wide, may reach the snapshot.
    pending[1] = pending[0];
    pending[1].bytes = "Wide";
    // kind is left as constructed; 1 is IPConfig's default, the value the group test expects after
    // reset, so this set takes IPConfig out of the snapshot although the store holds 2.
    pending[2].id = id("eParamID_IPConfig");
    pending[2].intValue = 1;
    pending[3].id = id("eParamID_SystemName");
    pending[3].kind = ValueKind::String;
    pending[3].bytes = "studio b";
    ASSERT_TRUE(persisted.Snapshot(_config, values, pending));
    // Still two values, but another pair: IPConfig gone, PresetName_2 in, and SystemName with the
    // pending bytes.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].idName, "eParamID_SystemName");
    EXPECT_EQ(values[0].bytes, "studio b");
    EXPECT_EQ(values[1].idName, "eParamID_PresetName_2");
    EXPECT_EQ(values[1].bytes, "Wide");
    // Snapshot folds the pending sets into its result without writing them to the store.
    EXPECT_EQ(_config->GetIntegerValue(id("eParamID_IPConfig")), 2) << "the store holds what it held";
}

// Restore appends its own refusals to state.problems, so a file that parses cleanly ends with six
// problems, each at the line that gave it.
TEST_F(BoxValues, WhatTheTableOrTheStoreRefusesIsSaidAndTheRestTaken)
{
    open(4);
    const PersistedValues persisted(*_table);
    // Every line reads as a name and a value, so only the table or the store can refuse one;
    // PresetName_1's text is 9000 bytes, past the store's 8192.
    ParsedState state = ParseState("tovik-configstore state 1\n"
                                   "eParamID_SystemName \"first\"\n"
                                   "eParamID_PresetName_3 \"\"\n"
                                   "eParamID_Bogus 1\n"
                                   "eParamID_DeviceCount 3\n"
                                   "eParamID_PresetName_2 24\n"
                                   "eParamID_SSDP_Enable_Host \"on\"\n"
                                   "eParamID_PresetName_1 \"" +
                                   std::string(9000, 'p') +
                                   "\"\n"
                                   "eParamID_SystemName \"second\"\n"
                                   "eParamID_PresetName_4 \"four\"\n"
                                   "end\n");
    // Checked before Restore, so every problem below comes from Restore.
    ASSERT_TRUE(state.problems.empty());
    const PersistedValues::Restored restored = persisted.Restore(_config, state);
    EXPECT_EQ(restored.taken, (std::vector<NamedLine>{{"eParamID_PresetName_3", 3},
                                                      {"eParamID_SystemName", 9},
                                                      {"eParamID_PresetName_4", 10}}));
    std::vector<std::string> problems;
    for (const auto& p : state.problems)
        problems.push_back(std::to_string(p.line) + ": " + p.what);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "2: eParamID_SystemName: given again on line 9, which is taken",
                            "4: config 4 has no parameter eParamID_Bogus",
                            "5: eParamID_DeviceCount does not persist",
                            "6: eParamID_PresetName_2 holds a text, not an integer",
                            "7: eParamID_SSDP_Enable_Host holds an integer, not a text",
                            "8: eParamID_PresetName_1: a value of 9000 bytes for parameter eParamID_PresetName_1 "
                            "of config 4 is too long (at most 8192)",
                        }));
    EXPECT_EQ(text("eParamID_SystemName"), "second");
    EXPECT_EQ(text("eParamID_PresetName_3"), "");
    EXPECT_EQ(text("eParamID_PresetName_4"), "four");
    // Refused lines leave their parameters at their defaults: SSDP stays 1 although the file gave
    // the text "on", and PresetName_1 stays "Preset 1".
    EXPECT_EQ(_config->GetIntegerValue(id("eParamID_SSDP_Enable_Host")), 1);
    EXPECT_EQ(text("eParamID_PresetName_1"), "Preset 1");
    EXPECT_EQ(_config->GetIntegerValue(id("eParamID_DeviceCount")), 0);
    // Every other persisting parameter, named with the line that gave it.
    std::vector<NamedLine> left;
    for (const NamedLine& v : restored.left)
        if (v.line)
            left.push_back(v);
    EXPECT_EQ(left, (std::vector<NamedLine>{
                        {"eParamID_SSDP_Enable_Host", 7}, {"eParamID_PresetName_1", 8}, {"eParamID_PresetName_2", 6}}));
    // The two lists together count every persisting parameter: 3 taken and 15 left make 18.
    EXPECT_EQ(restored.left.size() + restored.taken.size(), persisted.Count());

    // A file of another version gives nothing.
    ParsedState other = ParseState("tovik-configstore state 2\neParamID_SSDP_Enable_Host 0\nend\n");
    const PersistedValues::Restored none = persisted.Restore(_config, other);
    EXPECT_TRUE(none.taken.empty());
    EXPECT_EQ(none.left.size(), persisted.Count());
    EXPECT_EQ(_config->GetIntegerValue(id("eParamID_SSDP_Enable_Host")), 1);
}

// The network settings and the authentication settings come from a file
// whole or not at all: a member whose line cannot be taken, or one a
// damaged file may have lost, keeps the others of its group at their
// defaults too, each said with its line.
TEST_F(BoxValues, AGroupOfSettingsIsTakenWholeOrNotAtAll)
{
    // One config serves every case; each case starts from reset defaults, which the cases give as
    // IPConfig 1 and IPAddress 192.168.0.2.
    open(5);
    const PersistedValues persisted(*_table);
    const std::string head = "tovik-configstore state 1\n";
    const std::string net = "the network settings are taken together, and ";
    const struct {
        const char* name;
        std::string bytes;
        std::vector<NamedLine> taken;
        std::vector<std::string> problems;
        int ipConfig;
        const char* ipAddress;
    } cases[] = {
        {"a whole file gives what it holds, the rest at defaults",
         head + "eParamID_IPConfig 2\neParamID_IPAddress \"10.0.0.5\"\nend\n",
         {{"eParamID_IPConfig", 2}, {"eParamID_IPAddress", 3}}, {}, 2, "10.0.0.5"},
        {"cut after the address mode",
         head + "eParamID_IPConfig 2\neParamID_IPAddress \"192.1",
         {},
         {"2: eParamID_IPConfig: not taken: " + net +
              "the damaged file may have lost eParamID_IPAddress, eParamID_SubnetMask, eParamID_DefaultGateway",
          "3: cut short", "0: no end line: the file is cut short"},
         1, "192.168.0.2"},
        {"cut after the whole group",
         head + "eParamID_IPConfig 2\neParamID_IPAddress \"10.0.0.5\"\neParamID_SubnetMask \"255.0.0.0\"\n"
                "eParamID_DefaultGateway \"10.0.0.1\"\neParamID_SystemName \"stu",
         {{"eParamID_IPConfig", 2}, {"eParamID_IPAddress", 3}, {"eParamID_SubnetMask", 4},
          {"eParamID_DefaultGateway", 5}},
         {"6: cut short", "0: no end line: the file is cut short"}, 2, "10.0.0.5"},
        {"a member's line that does not read",
         head + "eParamID_IPConfig 2\neParamID_IPAddress \"10.0.0.5\neParamID_SystemName \"box\"\nend\n",
         {{"eParamID_SystemName", 4}},
         {"2: eParamID_IPConfig: not taken: " + net + "eParamID_IPAddress (line 3) cannot be taken",
          "3: eParamID_IPAddress: no closing quote"},
         1, "192.168.0.2"},
        {"a member with a line that does not read and one that does",
         head + "eParamID_IPConfig 2\neParamID_IPAddress \"10.0\neParamID_IPAddress \"10.0.0.5\"\nend\n", {},
         {"2: eParamID_IPConfig: not taken: " + net + "eParamID_IPAddress (line 3) cannot be taken",
          "3: eParamID_IPAddress: no closing quote",
          "4: eParamID_IPAddress: not taken: " + net + "eParamID_IPAddress (line 3) cannot be taken"},
         1, "192.168.0.2"},
        {"a member the table refuses", head + "eParamID_IPAddress 5\neParamID_IPConfig 2\nend\n", {},
         {"2: eParamID_IPAddress holds a text, not an integer",
          "3: eParamID_IPConfig: not taken: " + net + "eParamID_IPAddress (line 2) cannot be taken"},
         1, "192.168.0.2"},
        {"a member the store refuses: those set before it are set back",
         head + "eParamID_IPConfig 2\neParamID_SubnetMask \"255.0.0.0\"\neParamID_IPAddress \"" +
             std::string(9000, '1') + "\"\nend\n",
         {},
         {"2: eParamID_IPConfig: not taken: " + net + "eParamID_IPAddress (line 4) cannot be taken",
          "3: eParamID_SubnetMask: not taken: " + net + "eParamID_IPAddress (line 4) cannot be taken",
          "4: eParamID_IPAddress: a value of 9000 bytes for parameter eParamID_IPAddress of config 5 is too long "
          "(at most 8192)"},
         1, "192.168.0.2"},
        {"a nameless bad line may have been a member",
         head + "eParamID_IPConfig 2\neParamID_IPAddress \"10.0.0.5\"\ne-x 1\nend\n", {},
         {"2: eParamID_IPConfig: not taken: " + net +
              "the damaged file may have lost eParamID_SubnetMask, eParamID_DefaultGateway",
          "3: eParamID_IPAddress: not taken: " + net +
              "the damaged file may have lost eParamID_SubnetMask, eParamID_DefaultGateway",
          "4: not a parameter name"},
         1, "192.168.0.2"},
        {"a named bad line elsewhere leaves the group whole",
         head + "eParamID_IPConfig 2\neParamID_PresetName_1 \"open\nend\n", {{"eParamID_IPConfig", 2}},
         {"3: eParamID_PresetName_1: no closing quote"}, 2, "192.168.0.2"},
        {"authentication on, its password lost",
         head + "eParamID_Authentication 1\neParamID_SystemPassw", {},
         {"2: eParamID_Authentication: not taken: the authentication settings are taken together, and the damaged "
          "file may have lost eParamID_SystemPassword",
          "3: cut short", "0: no end line: the file is cut short"},
         1, "192.168.0.2"},
        {"a member given twice, the last taken",
         head + "eParamID_IPConfig 1\neParamID_IPConfig 2\nend\n", {{"eParamID_IPConfig", 3}},
         {"2: eParamID_IPConfig: given again on line 3, which is taken"}, 2, "192.168.0.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a case would start from the values an earlier case took.
        reset();
        // A last line with no line break is reported as cut short and never parsed, so in the cut
        // cases the member on that line has no value and its group's members that are present are
        // refused.
        ParsedState state = ParseState(c.bytes);
        // A line whose name fails, such as e-x with its hyphen, has an empty idName and sets
        // namelessLoss; the group's present members are then refused, naming the members that are
        // absent.
        const PersistedValues::Restored restored = persisted.Restore(_config, state);
        EXPECT_EQ(restored.taken, c.taken);
        std::stable_sort(state.problems.begin(), state.problems.end(), [](const auto& a, const auto& b) {
            return (a.line ? a.line : SIZE_MAX) < (b.line ? b.line : SIZE_MAX);
        });
        std::vector<std::string> problems;
        for (const auto& p : state.problems)
            problems.push_back(std::to_string(p.line) + ": " + p.what);
        EXPECT_EQ(problems, c.problems);
        // IPConfig is 2 only where the whole group could be taken; every refused case leaves
        // IPConfig and IPAddress at their defaults.
        EXPECT_EQ(_config->GetIntegerValue(id("eParamID_IPConfig")), c.ipConfig);
        EXPECT_EQ(text("eParamID_IPAddress"), c.ipAddress);
        // No case's file sets Authentication to anything it can take, so it stays 0 throughout,
        // even where it is given as 1.
        EXPECT_EQ(_config->GetIntegerValue(id("eParamID_Authentication")), 0);
        // Checked for each case: whatever is refused, no persisting parameter falls out of both
        // lists.
        EXPECT_EQ(restored.left.size() + restored.taken.size(), persisted.Count());
    }
}

} // namespace
