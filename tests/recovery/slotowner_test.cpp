// Config 0's device slots and their count are Portvane's: a client that
// sets them (a count of 0, an emptied serial number, a type on a free slot,
// a panel restoring a config 0 it saved while another converter was there)
// sees them put back at once to what Portvane holds, whole, with one line
// that names them; config 0 never goes on contradicting Portvane.
//
// Two Hestras in slots 1 and 2; the client is a store client of config 0,
// as a panel is.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "portvanerig.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::WaitUntil;

const int kHestraType = 5;

using Values = std::map<std::string, std::string>;

// A client of config 0, as a panel is.
class BoxClient {
public:
    BoxClient()
    {
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
        table->clear();
        tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
        _config = ConfigFactoryImpl::GetInstance()->CreateConfig("socket://localhost:43110?caching=true&configid=0", "");
    }
    ~BoxClient()
    {
        if (_config)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(_config);
    }
    bool Ok() const { return _config != nullptr; }
    // Sets each value by its id name, as its descriptor's kind says; true
    // when every set was acknowledged.
    bool Set(const Values& values)
    {
        bool all = true;
        for (const auto& v : values) {
            ParamDescriptor* d = _config->GetParamDescriptor(v.first);
            if (!d)
                return false;
            const bool text = v.first.find("_SN") != std::string::npos || v.first.find("_Name") != std::string::npos;
            all = (text ? _config->SetStringValue(d->GetParamID(), v.second)
                        : _config->SetIntegerValue(d->GetParamID(), std::stoi(v.second))) &&
                  all;
        }
        return all;
    }

private:
    Config* _config = nullptr;
};

// Config 0's slot values and count, as a panel saves them.
Values SlotValues(const Values& box)
{
    Values slots;
    for (const auto& v : box)
        if (v.first.rfind("eParamID_Device", 0) == 0)
            slots.insert(v);
    return slots;
}

struct Row {
    const char* name;
    // What the client sets, from config 0 as it is (and as it was saved
    // with both converters in their slots).
    std::function<Values(const Values& now, const Values& saved)> sets;
    // The second converter is unplugged first.
    bool oneLeft;
};

const Row kRows[] = {
    {"TheCountSetToZero", [](const Values&, const Values&) { return Values{{"eParamID_DeviceCount", "0"}}; }, false},
    {"TheCountAndASerialNumberEmptied",
     [](const Values&, const Values&) {
         return Values{{"eParamID_DeviceCount", "0"}, {"eParamID_Device_1_SN", ""}};
     },
     false},
    {"AFreeSlotGivenAConverter",
     [](const Values&, const Values&) {
         return Values{{"eParamID_Device_3_Type", "6"}, {"eParamID_Device_3_SN", "SIM05009"},
                       {"eParamID_Device_3_Name", "HESTRA"}, {"eParamID_Device_3_CxnStatus", "0"},
                       {"eParamID_DeviceCount", "3"}};
     },
     false},
    {"ASavedConfig0RestoredAfterAConverterWent", [](const Values&, const Values& saved) { return saved; }, true},
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

class SlotOwnerTest : public ::testing::TestWithParam<Row> {};

TEST_P(SlotOwnerTest, AClientsSetOfTheSlotsIsPutBack)
{
    const Row& row = GetParam();
    PortvaneRig rig("tovik-slotowner");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("h1", kHestraType));
    ASSERT_TRUE(rig.Plug("h2", kHestraType));
    // Its port is watched: one is plugged in there at the end.
    rig.Attach("h3");
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(2, CaseLeftMs())) << rig.DaemonLog();
    const Values saved = SlotValues(rig.Box());
    if (row.oneLeft) {
        rig.Unplug("h2");
        ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
    }
    const Values held = SlotValues(rig.Box());

    BoxClient client;
    ASSERT_TRUE(client.Ok());
    const Values sets = row.sets(held, saved);
    // Taken by the box's store, which does not know whose they are.
    ASSERT_TRUE(client.Set(sets));

    // Back to what Portvane holds, whole.
    EXPECT_TRUE(WaitUntil([&] { return SlotValues(rig.Box()) == held; }, CaseLeftMs())) << rig.DaemonLog();
    int occupied = -1;
    std::string why;
    EXPECT_TRUE(tovik::test::SlotsWhole(rig.Box(), occupied, why)) << why;
    EXPECT_EQ(occupied, row.oneLeft ? 1 : 2);
    // Said, naming what was put back: each name once (sets that came apart
    // may be put back apart, their lines one a second at most).
    std::vector<std::string> changed;
    for (const auto& set : sets)
        if (held.at(set.first) != set.second)
            changed.push_back(set.first);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string log = rig.DaemonLog();
            return std::all_of(changed.begin(), changed.end(),
                               [&](const std::string& name) { return CountOf(log, name) >= 1; });
        },
        CaseLeftMs()))
        << rig.DaemonLog();
    const std::string log = rig.DaemonLog();
    EXPECT_GE(CountOf(log, "set by another client, but Portvane keeps them"), 1) << log;
    for (const std::string& name : changed)
        EXPECT_EQ(CountOf(log, name), 1) << name << "\n" << log;
    // Portvane's own work goes on: a converter plugged in takes a slot.
    ASSERT_TRUE(rig.Plug("h3", kHestraType));
    EXPECT_TRUE(rig.WaitForDeviceCount(row.oneLeft ? 2 : 3, CaseLeftMs())) << rig.DaemonLog();
    EXPECT_TRUE(tovik::test::SlotsWhole(rig.Box(), occupied, why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Rows, SlotOwnerTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
