// Every value Portvane writes into the box's device-slot parameters is one
// the box's table holds: the box's store refuses any other, so a refusal
// here would leave a slot showing what it no longer is.
#include <climits>

#include <gtest/gtest.h>

#include "connectresult.h"
#include "devicewrapper.h"
#include "minimanager.h"
#include "slotboard.h"
#include "paramlink/descriptortable.h"
#include "paramlink/valuekind.h"
#include "tovikconfig/boxparamids.h"
#include "tovikconfig/enumdescriptor.h"
#include "tovikconfig/models/modellist.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using namespace tovikconfig;

// Fixture whose descriptor table is filled by TovikConfig::AddParamDescriptors; each test checks
// values against the descriptors looked up there.
class SlotValuesTest : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test if the table cannot be filled, instead of letting every
    // lookup fail after it.
    void SetUp() override { ASSERT_TRUE(TovikConfig::AddParamDescriptors(&_table, 1)); }
    DescriptorKindInfo info(eParam_t id) const
    {
        DescriptorKindInfo out;
        // EXPECT rather than ASSERT: a missing id is reported in hex and the test goes on with a
        // default DescriptorKindInfo.
        EXPECT_TRUE(_table.LookupHeld(id, out)) << std::hex << id;
        return out;
    }
    // Held by the parameter of every slot.
    void expectHeld(eParam_t (*idOf)(int), quint32 value, const char* what) const
    {
        // Slots are numbered 1 to kSlotCount inclusive, and idOf maps each slot to its parameter
        // id. The value is passed to HoldsInteger as a signed 32-bit integer.
        for (int slot = 1; slot <= SlotBoard::kSlotCount; ++slot)
            EXPECT_TRUE(HoldsInteger(info(idOf(slot)), std::int32_t(value)))
                << what << " " << value << " in slot " << slot;
    }

    DescriptorTable _table{0};
};

TEST_F(SlotValuesTest, EveryModuleTypeShowsAnItemOfTheDeviceType)
{
    struct Row {
        int type;
        quint32 number; // 0: a module type without a number of its own
        const char* display;
    };
// Both model macro slots produce a row with the model's own number and display name. Other module
// types produce a row with number 0 and the text "Unknown".
#define SLOTVALUES_MODEL(type, number, NAME, Display, ...) {type, number, Display},
#define SLOTVALUES_OTHER(type, NAME) {type, 0, "Unknown"},
    const Row rows[] = {TOVIK_MODEL_LIST(SLOTVALUES_MODEL, SLOTVALUES_MODEL, SLOTVALUES_OTHER)};
#undef SLOTVALUES_OTHER
#undef SLOTVALUES_MODEL
    // The display text is read from slot 1's device-type descriptor. dynamic_cast gives null if
    // that descriptor is not an EnumDescriptor, which the ASSERT catches.
    auto* types = dynamic_cast<EnumDescriptor*>(_table.GetDescriptor(DeviceTypeParamID(1)));
    ASSERT_NE(types, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const quint32 code = DeviceWrapper::TypeCodeForModuleType(row.type);
        // A type without a number of its own must map to kOtherTypeCode.
        EXPECT_EQ(code, row.number ? row.number : DeviceWrapper::kOtherTypeCode);
        expectHeld(&DeviceTypeParamID, code, "type code");
        EXPECT_EQ(types->GetEnumValue(code), row.display);
    }
    // Whatever a converter answers.
    for (int type : {INT_MIN, -1, 34, 255, 256, 65535, INT_MAX})
        expectHeld(&DeviceTypeParamID, DeviceWrapper::TypeCodeForModuleType(type), "type code");
    expectHeld(&DeviceTypeParamID, DeviceWrapper::kOtherTypeCode, "a handler without a wrapper");
    // 0 is what a free slot shows, so it must be held too.
    expectHeld(&DeviceTypeParamID, 0, "a free slot");
}

TEST_F(SlotValuesTest, EveryConnectResultShowsAnItemOfTheConnectionStatus)
{
    // The sweep and the extremes check that any int a converter could return maps to a held
    // status.
    for (int result = -300; result <= 300; ++result)
        expectHeld(&DeviceCxnStatusParamID, ConnectResult::ConnectionStatusFor(result), "status");
    for (int result : {INT_MIN, INT_MAX})
        expectHeld(&DeviceCxnStatusParamID, ConnectResult::ConnectionStatusFor(result), "status");
    expectHeld(&DeviceCxnStatusParamID, ConnectResult::kNoDeviceStatus, "a free slot");
    // A handler's status before any result.
    expectHeld(&DeviceCxnStatusParamID, 0, "no result yet");
}

TEST_F(SlotValuesTest, EveryCountOfOccupiedSlotsIsHeld)
{
    // Counts 0 to kSlotCount are held while -1 and kSlotCount + 1 are not, so the held range is
    // exactly the possible counts.
    const DescriptorKindInfo count = info(eParamID_DeviceCount);
    for (int n = 0; n <= SlotBoard::kSlotCount; ++n)
        EXPECT_TRUE(HoldsInteger(count, n)) << n;
    EXPECT_FALSE(HoldsInteger(count, SlotBoard::kSlotCount + 1));
    EXPECT_FALSE(HoldsInteger(count, -1));
}

} // namespace
