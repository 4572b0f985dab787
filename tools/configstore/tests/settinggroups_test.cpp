// The groups of settings a state file gives whole or not at all: the
// decision over what a file gives, and the box's groups as its table holds
// them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "configstore/persistedvalues.h"
#include "configstore/settinggroups.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using configstate::Given;
using configstate::GroupRefusal;
using configstate::SettingGroup;

TEST(SettingGroups, AGroupIsRefusedForAMemberThatCannotBeTakenOrMayBeLost)
{
    const SettingGroup group{"the pair", {"eParamID_A", "eParamID_B", "eParamID_C"}};
    const Given value{2, 0};
    const Given refused{0, 3};
    const struct {
        const char* name;
        std::map<std::string, Given> given;
        bool namelessLoss;
        std::string refusal;
    } cases[] = {
        {"nothing given", {}, true, ""},
        {"every member", {{"eParamID_A", value}, {"eParamID_B", value}, {"eParamID_C", value}}, true, ""},
        {"some members of a whole file", {{"eParamID_B", value}}, false, ""},
        {"some members of a file that may have lost others", {{"eParamID_B", value}}, true,
         "the damaged file may have lost eParamID_A, eParamID_C"},
        {"a member refused", {{"eParamID_A", value}, {"eParamID_C", refused}}, false,
         "eParamID_C (line 3) cannot be taken"},
        {"two refused, said before what may be lost",
         {{"eParamID_A", refused}, {"eParamID_B", value}, {"eParamID_C", Given{0, 9}}}, true,
         "eParamID_A (line 3), eParamID_C (line 9) cannot be taken"},
        {"only refused members: nothing to take", {{"eParamID_A", refused}}, true, ""},
        {"a member with a line refused and one to take",
         {{"eParamID_A", Given{4, 3}}, {"eParamID_B", value}, {"eParamID_C", value}}, false,
         "eParamID_A (line 3) cannot be taken"},
        {"the only member given has a line refused", {{"eParamID_A", Given{4, 3}}}, true,
         "eParamID_A (line 3) cannot be taken"},
        {"others' values do not count", {{"eParamID_X", value}, {"eParamID_Y", refused}}, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupRefusal(group, c.given, c.namelessLoss), c.refusal) << c.name;
}

// Every member persists in the box's table and belongs to one group only.
TEST(SettingGroups, TheBoxGroupsArePersistingParametersOfItsTable)
{
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(6);
    table->clear();
    ASSERT_TRUE(tovikconfig::TovikConfig::AddParamDescriptors(table, 1));
    const configstate::PersistedValues persisted(*table);
    std::set<std::string> seen;
    for (const SettingGroup& group : configstate::BoxSettingGroups()) {
        EXPECT_GE(group.members.size(), 2u) << group.what;
        for (const std::string& member : group.members) {
            ParamDescriptor* d = table->GetDescriptor(member);
            ASSERT_NE(d, nullptr) << member;
            EXPECT_TRUE(persisted.Persists(d->GetParamID())) << member;
            EXPECT_TRUE(seen.insert(member).second) << member << " in two groups";
        }
    }
}

} // namespace
