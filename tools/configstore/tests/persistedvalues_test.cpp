// Which of the box's parameters the state file keeps, what a snapshot of
// the store holds, and how a file's values are taken into the store: what
// the box's table or the store refuses is said, the rest taken.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "configstore/persistedvalues.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using configstate::ParsedState;
using configstate::ParseState;
using configstate::PersistedValues;
using configstate::SavedValue;

// A config of this process's store with the box's table, under its own id
// so that no other test's values are in it, every value at its default
// (a repeated run finds the last one's values).
class BoxValues : public ::testing::Test {
protected:
    void open(eConfigID_t id)
    {
        _table = DescriptorRegistry::GetDescriptorTable(id);
        _table->clear();
        ASSERT_TRUE(tovikconfig::TovikConfig::AddParamDescriptors(_table, 1));
        _config = ConfigFactoryImpl::GetInstance()->CreateConfig("local://configid=" + std::to_string(id), "");
        ASSERT_NE(_config, nullptr);
        for (const DescriptorTable::Summary& p : _table->Summaries()) {
            if (p.kind.kind == ValueKind::Integer)
                ASSERT_TRUE(_config->SetIntegerValue(p.id, p.kind.integerDefault));
            else if (p.kind.kind == ValueKind::String)
                ASSERT_TRUE(_config->SetStringValue(p.id, p.kind.stringDefault));
        }
    }
    void TearDown() override
    {
        if (_config)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(_config);
    }
    eParam_t id(const char* name) const { return _table->GetDescriptor(std::string(name))->GetParamID(); }
    std::string text(const char* name)
    {
        std::string value;
        EXPECT_TRUE(_config->GetStringValue(id(name), value));
        return value;
    }

    DescriptorTable* _table = nullptr;
    Config* _config = nullptr;
};

TEST_F(BoxValues, TheParametersThatPersistAreKept)
{
    open(2);
    const PersistedValues persisted(*_table);
    std::set<std::string> kept;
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
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].idName, "eParamID_IPConfig"); // the table's order
    EXPECT_TRUE(values[0].integer);
    EXPECT_EQ(values[0].intValue, 2);
    EXPECT_EQ(values[1].idName, "eParamID_SystemName");
    EXPECT_FALSE(values[1].integer);
    EXPECT_EQ(values[1].bytes, "studio");
}

TEST_F(BoxValues, WhatTheTableOrTheStoreRefusesIsSaidAndTheRestTaken)
{
    open(4);
    const PersistedValues persisted(*_table);
    ParsedState state = ParseState("tovik-configstore state 1\n"
                                   "eParamID_SystemName \"first\"\n"
                                   "eParamID_IPConfig 2\n"
                                   "eParamID_Bogus 1\n"
                                   "eParamID_DeviceCount 3\n"
                                   "eParamID_SubnetMask 24\n"
                                   "eParamID_SSDP_Enable_Host \"on\"\n"
                                   "eParamID_PresetName_1 \"" +
                                   std::string(9000, 'p') +
                                   "\"\n"
                                   "eParamID_SystemName \"second\"\n"
                                   "eParamID_SystemPassword \"\"\n"
                                   "end\n");
    ASSERT_TRUE(state.problems.empty());
    EXPECT_EQ(persisted.Restore(_config, state), 3u);
    std::vector<std::string> problems;
    for (const auto& p : state.problems)
        problems.push_back(std::to_string(p.line) + ": " + p.what);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "2: eParamID_SystemName: given again on line 9, which is taken",
                            "4: config 4 has no parameter eParamID_Bogus",
                            "5: eParamID_DeviceCount does not persist",
                            "6: eParamID_SubnetMask holds a text, not an integer",
                            "7: eParamID_SSDP_Enable_Host holds an integer, not a text",
                            "8: eParamID_PresetName_1: a value of 9000 bytes for parameter eParamID_PresetName_1 "
                            "of config 4 is too long (at most 8192)",
                        }));
    EXPECT_EQ(text("eParamID_SystemName"), "second");
    EXPECT_EQ(_config->GetIntegerValue(id("eParamID_IPConfig")), 2);
    EXPECT_EQ(text("eParamID_SystemPassword"), "");
    EXPECT_EQ(text("eParamID_PresetName_1"), "Preset 1");
    EXPECT_EQ(_config->GetIntegerValue(id("eParamID_DeviceCount")), 0);

    // A file of another version gives nothing.
    ParsedState other = ParseState("tovik-configstore state 2\neParamID_IPConfig 1\nend\n");
    EXPECT_EQ(persisted.Restore(_config, other), 0u);
    EXPECT_EQ(_config->GetIntegerValue(id("eParamID_IPConfig")), 2);
}

} // namespace
