// The interpreter following its device slot, on in-process configs: the
// box's config 0 says which model is in slot 1; knobctl's table for config
// 1 follows it and keeps the watches the new model holds by name; an event
// of a parameter its table lacks is told whatever the slot's state.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <memory>

#include "childprocess.h"
#include "connection.h"
#include "interpreterfixture.h"
#include "paramlink/configfactory.h"
#include "slotfollower.h"
#include "tovikconfig/boxparamids.h"

using tovik::test::WaitUntil;

namespace knobtest {
namespace {

const eParam_t kUnknown = eParam_t(0x0A0009FE);

class FollowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillTable(0, 1);
        ConfigFactoryImpl* factory = ConfigFactoryImpl::GetInstance();
        _box = factory->CreateConfig("local://configid=0", "");
        ASSERT_NE(_box, nullptr);
        ASSERT_TRUE(_box->SetIntegerValue(tovikconfig::DeviceTypeParamID(1), 19));
        FillTable(1, 19);
        _slot = factory->CreateConfig("local://configid=1", "");
        ASSERT_NE(_slot, nullptr);
        // The follower has the box's config now; a second one sets the type.
        _follower.reset(new SlotFollower(factory->CreateConfig("local://configid=0", ""), 1));
        tovikconfig::ViveRode_t model = 0;
        std::string name;
        _follower->Read(model, name);
        ASSERT_EQ(model, 19);
        _knobctl.reset(new Knobctl(0, nullptr, _slot, _slot, _out.File(), _err.File()));
        _knobctl->Follow(_follower.get(), name);
    }
    void TearDown() override
    {
        _knobctl.reset();
        _follower.reset();
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(_slot);
        _box->SetIntegerValue(tovikconfig::DeviceTypeParamID(1), 0);
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(_box);
    }
    // The slot shows the model; back once knobctl has heard it.
    void Show(int model)
    {
        ASSERT_TRUE(_box->SetIntegerValue(tovikconfig::DeviceTypeParamID(1), model));
        ASSERT_TRUE(WaitUntil([&] { return _knobctl->FollowSlotPending(); }, 10000));
    }
    // An event of a parameter no table holds, as the next converter's
    // values arrive before its model is told; what knobctl said of it.
    std::string Unknown()
    {
        _knobctl->IntegerChanged(kUnknown, 7, timeval{});
        return _err.Take();
    }

    Config* _box = nullptr;
    Config* _slot = nullptr;
    std::unique_ptr<SlotFollower> _follower;
    StreamCapture _out;
    StreamCapture _err;
    std::unique_ptr<Knobctl> _knobctl;
};

TEST_F(FollowTest, TheTableFollowsTheSlotAndKeepsTheWatchesItHolds)
{
    ASSERT_EQ(_knobctl->ExecuteCommand("watch ModuleName"), 1);
    ASSERT_EQ(_knobctl->ExecuteCommand("watch CfgOutRotation"), 1);
    _out.Take();
    const std::string unknown = "event: param 0xA0009FE = 0x7 (NO DESCRIPTOR FOUND!!!)\n";
    EXPECT_EQ(Unknown(), unknown) << "nothing changed yet";

    // The Pendro leaves: its table stays, as the store keeps it.
    ASSERT_NO_FATAL_FAILURE(Show(0));
    EXPECT_EQ(Unknown(), unknown) << "a change heard, not taken in yet";
    ASSERT_EQ(_knobctl->ExecuteCommand("watches"), 1);
    EXPECT_EQ(_out.Take(), "config 1: the slot is empty; its last converter's parameters stay\n"
                           "watching eParamID_ModuleName\n"
                           "watching eParamID_CfgOutRotation\n");
    EXPECT_EQ(_knobctl->ModelName(), "Pendro");
    EXPECT_EQ(Unknown(), unknown) << "the next converter's, while the slot is empty";

    // A Hestra comes: its table, and the watches it holds by name.
    ASSERT_NO_FATAL_FAILURE(Show(6));
    EXPECT_EQ(Unknown(), unknown) << "the new model not taken in yet";
    EXPECT_TRUE(_knobctl->FollowSlot());
    EXPECT_FALSE(_knobctl->FollowSlot()) << "taken in once";
    EXPECT_EQ(_out.Take(), "config 1: the slot now holds Hestra (model 6); parameters reloaded\n"
                           "no longer watching eParamID_CfgOutRotation: config 1 has no such parameter now\n");
    EXPECT_EQ(_knobctl->ModelName(), "Hestra");
    ASSERT_EQ(_knobctl->ExecuteCommand("watches"), 1);
    EXPECT_EQ(_out.Take(), "watching eParamID_ModuleName\n");
    ASSERT_EQ(_knobctl->ExecuteCommand("describe CfgOutRotation"), 1);
    EXPECT_EQ(_out.Take(), "Invalid paramID eParamID_CfgOutRotation\n");
    bool listed = false;
    for (const std::string& name : ParamNameList)
        listed = listed || name == "CfgOutRotation";
    EXPECT_FALSE(listed) << "completion offers the Hestra's names";
    EXPECT_EQ(Unknown(), unknown) << "the model is known";
}

} // namespace
} // namespace knobtest
