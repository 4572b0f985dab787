/*
 * Checks how TovikConfig::AddParamDescriptors dispatches on the model number: which numbers
 * succeed, which leave the table empty, which add only the connection-status descriptor, which put
 * it first, and which build the box-wide tables. ExpectCxnStatus checks the shared
 * connection-status descriptor field by field. The box tests check the order of the box tables and
 * of the slot parameters at the end, and find each slot parameter by its id name. The last tests
 * pass null to the dispatcher and its component operations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "paramlink/descriptortable.h"
#include "tovikconfig/boxparamids.h"
#include "tovikconfig/descriptors.h"
#include "tovikconfig/tovikconfig.h"

using tovikconfig::TovikConfig;
using tovikconfig::ViveRode_t;

namespace {

// Empty means no ids; CxnOnly means the connection status alone; CxnFirst means it comes before
// other ids; Box means the box layout, which has no connection status.
enum class Expect { Empty, CxnOnly, CxnFirst, Box };

struct DispatchCase {
    ViveRode_t model;
    bool result;
    Expect content;
};

// The connection status has 15 items, default 1 and class-one access. Value 14 is the last named
// item, and 15 reads back as hex text.
void ExpectCxnStatus(ParamDescriptor* d)
{
    auto* e = dynamic_cast<EnumDescriptor*>(d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetParamID(), tovikconfig::eParamID_CxnStatus);
    EXPECT_EQ(e->GetParamIDName(), "eParamID_CxnStatus");
    EXPECT_EQ(e->GetName(), "Device Connection Status");
    EXPECT_EQ(e->GetShortName(), "DevCxn");
    EXPECT_EQ(e->GetOrderedEnumValueDescriptors().size(), 15u);
    EXPECT_EQ(e->GetFactoryDefault(), 1u);
    EXPECT_EQ(e->GetAccessType(), eAccess_ClassOne);
    EXPECT_EQ(e->GetEnumValue(14), "Unknown connection error");
    EXPECT_EQ(e->GetEnumValue(15), "0xf");
}

} // namespace

// A null table fails for every model listed, including models that succeed with a real table (0,
// 1, 6, 18) and one that fails anyway (24).
TEST(Dispatch, NullTableFailsForEveryModel)
{
    for (ViveRode_t model : {0u, 1u, 6u, 18u, 24u})
        EXPECT_FALSE(TovikConfig::AddParamDescriptors(nullptr, model)) << model;
}

TEST(Dispatch, ModelNumbers)
{
    // Every listed model up to 23 succeeds, and model 0 adds nothing. Models 24, 25 and the two
    // high values fail and leave the table empty.
    const DispatchCase cases[] = {
        {0, true, Expect::Empty},         {1, true, Expect::Box},
        {2, true, Expect::CxnFirst},      {6, true, Expect::CxnFirst},
        {15, true, Expect::CxnFirst},     {17, true, Expect::CxnFirst},
        {18, true, Expect::CxnOnly},      {19, true, Expect::CxnFirst},
        {20, true, Expect::CxnFirst},     {21, true, Expect::CxnOnly},
        {22, true, Expect::CxnOnly},      {23, true, Expect::CxnOnly},
        {24, false, Expect::Empty},       {25, false, Expect::Empty},
        {0x80000000u, false, Expect::Empty}, {0xFFFFFFFFu, false, Expect::Empty},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        // Each case gets a fresh table, so one model's descriptors cannot mask another's.
        DescriptorTable table(1);
        EXPECT_EQ(TovikConfig::AddParamDescriptors(&table, c.model), c.result);
        const std::vector<eParam_t> ids = table.GetParamIDs();
        switch (c.content) {
        case Expect::Empty:
            EXPECT_TRUE(ids.empty());
            break;
        case Expect::CxnOnly:
            ASSERT_EQ(ids.size(), 1u);
            ExpectCxnStatus(table.GetDescriptor(ids[0]));
            break;
        case Expect::CxnFirst:
            ASSERT_FALSE(ids.empty());
            ExpectCxnStatus(table.GetDescriptor(ids[0]));
            break;
        case Expect::Box:
            ASSERT_FALSE(ids.empty());
            EXPECT_EQ(ids.front(), tovikconfig::eParamID_IPConfig);
            // The box layout ends with slot 4's connection status and has no table-wide connection
            // status.
            EXPECT_EQ(ids.back(), tovikconfig::DeviceCxnStatusParamID(4));
            EXPECT_EQ(table.GetDescriptor(tovikconfig::eParamID_CxnStatus), nullptr);
            break;
        }
    }
}

TEST(Dispatch, BoxTablesComeInOrderWithTheSlotTableLast)
{
    DescriptorTable table(0);
    ASSERT_TRUE(TovikConfig::AddParamDescriptors(&table, 1));
    const std::vector<eParam_t> ids = table.GetParamIDs();

    // First id of each box-wide table, in dispatch order, then the slots.
    const eParam_t groupStarts[] = {
        tovikconfig::eParamID_IPConfig, tovikconfig::eParamID_CurrentlyRunningImageVersion,
        tovikconfig::PresetNameParamID(1), tovikconfig::eParamID_SafebootMode,
        tovikconfig::eParamID_Authentication, tovikconfig::eParamID_DeviceCount};
    // last is the position of the previous group start. Each start must be at or after it, which
    // holds the six tables in dispatch order.
    size_t last = 0;
    for (eParam_t id : groupStarts) {
        auto it = std::find(ids.begin(), ids.end(), id);
        ASSERT_NE(it, ids.end()) << std::hex << id;
        const size_t at = static_cast<size_t>(it - ids.begin());
        EXPECT_GE(at, last) << std::hex << id;
        last = at;
    }

    // The slot table: count, serial, then four groups of four, slot 1 first.
    const std::vector<eParam_t> slotIDs(ids.end() - 18, ids.end());
    std::vector<eParam_t> expected = {tovikconfig::eParamID_DeviceCount, tovikconfig::eParamID_SerialNumber};
    // Slot n of a group has id base + n, with slots 1 to 4 in order inside each group.
    for (std::uint32_t base : {tovikconfig::kDeviceTypeBase, tovikconfig::kDeviceSNBase,
                               tovikconfig::kDeviceNameBase, tovikconfig::kDeviceCxnStatusBase})
        for (int slot = 1; slot <= 4; ++slot)
            expected.push_back(static_cast<eParam_t>(base + slot));
    EXPECT_EQ(slotIDs, expected);
}

TEST(Dispatch, SlotParametersAreFoundByTheirIdNames)
{
    DescriptorTable table(0);
    ASSERT_TRUE(TovikConfig::AddParamDescriptors(&table, 1));
    for (int slot = 1; slot <= 4; ++slot) {
        const std::string n = std::to_string(slot);
        struct { std::string idName; eParam_t id; } lookups[] = {
            {"eParamID_Device_" + n + "_Type", tovikconfig::DeviceTypeParamID(slot)},
            {"eParamID_Device_" + n + "_SN", tovikconfig::DeviceSNParamID(slot)},
            {"eParamID_Device_" + n + "_Name", tovikconfig::DeviceNameParamID(slot)},
            {"eParamID_Device_" + n + "_CxnStatus", tovikconfig::DeviceCxnStatusParamID(slot)},
        };
        for (const auto& l : lookups) {
            ParamDescriptor* d = table.GetDescriptor(l.idName);
            ASSERT_NE(d, nullptr) << l.idName;
            EXPECT_EQ(d->GetParamID(), l.id) << l.idName;
        }
    }
    auto* type3 = dynamic_cast<EnumDescriptor*>(table.GetDescriptor(std::string("eParamID_Device_3_Type")));
    ASSERT_NE(type3, nullptr);
    // Slot 3's type id is 0x0200000C.
    EXPECT_EQ(type3->GetParamID(), static_cast<eParam_t>(0x0200000C));
    // 23 items. Value 1 is unlisted and reads back as hex text, while 9 is a named item.
    EXPECT_EQ(type3->GetOrderedEnumValueDescriptors().size(), 23u);
    EXPECT_EQ(type3->GetEnumValue(1), "0x1");
    EXPECT_EQ(type3->GetEnumValue(9), "Falcrin");
}

TEST(Dispatch, CompleteCxnStatusOfNullFails)
{
    EXPECT_FALSE(TovikConfig::CompleteCxnStatusDescriptor(nullptr));
}

TEST(Dispatch, ComponentOperationsRejectNullTable)
{
    EXPECT_FALSE(TovikConfig::AddCommonPodunitParamDescriptors(nullptr));
    EXPECT_FALSE(TovikConfig::AddTovikParamDescriptors(nullptr));
}
