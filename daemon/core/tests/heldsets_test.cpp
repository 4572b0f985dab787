// A client's set of a converter's config takes only what the model's table
// holds, as the box's store does: for every model Portvane builds a
// wrapper for, each integer parameter's items and range limits are taken,
// and the values just outside them are refused with the store's reason
// (parameters marked "do_not_validate" take anything). The daemon's own
// writes, what a converter reports, are published as they are.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "configbacking.h"
#include "configserver.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"
#include "paramlink/valuekind.h"
#include "registry.h"
#include "tovikconfig/descriptors.h"
#include "tovikconfig/tovikconfig.h"

namespace {

const int kHeldConfigId = 3;

// A value to set and whether the table holds it.
struct Probe {
    std::int64_t value;
    bool held;
};

// The limits of an integer parameter and the values just outside them:
// each item and its neighbours that are none, or the range's ends and one
// past each. Empty for a parameter that takes any integer.
std::vector<Probe> Probes(ParamDescriptor* descriptor)
{
    std::vector<Probe> probes;
    auto* number = dynamic_cast<IntegerDescriptor*>(descriptor);
    if (!number)
        return probes;
    if (auto* list = dynamic_cast<EnumDescriptor*>(number)) {
        std::set<std::int64_t> items;
        for (const auto& item : list->GetEnumValueDescriptors())
            items.insert(std::int32_t(item.first));
        for (std::int64_t item : items) {
            probes.push_back({item, true});
            for (std::int64_t next : {item - 1, item + 1})
                if (!items.count(next))
                    probes.push_back({next, false});
        }
        return probes;
    }
    const std::uint32_t min = number->GetMinValue();
    const std::uint32_t max = number->GetMaxValue();
    // No limits declared (0..0), or none that read as a range.
    if ((min == 0 && max == 0) || max < min)
        return probes;
    probes = {{min, true}, {max, true}, {std::int64_t(max) + 1, false}};
    if (min > 0)
        probes.push_back({std::int64_t(min) - 1, false});
    return probes;
}

class HeldSetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_server.IsRunning());
        // Backed, as while a converter's wrapper is bound.
        ConfigBacking::Open();
        ConfigBacking::Back(kHeldConfigId, true);
    }

    ConfigServer _server;
};

TEST_F(HeldSetsTest, EachModelsLimitsAreTakenAndTheValuesJustOutsideRefused)
{
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(kHeldConfigId);
    ConfigFactoryImpl* factory = ConfigFactoryImpl::GetInstance();
    int models = 0;
    for (const ModelRow& row : ModelRegistry::Rows()) {
        if (!row.makeWrapper || row.modelNumber == 0)
            continue;
        SCOPED_TRACE(row.name);
        ++models;
        table->clear();
        ASSERT_TRUE(tovikconfig::TovikConfig::AddParamDescriptors(table, row.modelNumber));
        Config* client = factory->CreateConfig("socket://127.0.0.1:" + std::to_string(ConfigServer::kPort) +
                                                   "/caching=false&configid=" + std::to_string(kHeldConfigId),
                                               "");
        Config* own = factory->CreateConfig("local://configid=" + std::to_string(kHeldConfigId), "");
        ASSERT_NE(client, nullptr);
        ASSERT_NE(own, nullptr);
        int refusals = 0;
        for (eParam_t id : table->GetParamIDs()) {
            ParamDescriptor* descriptor = table->GetDescriptor(id);
            const std::string idName = descriptor->GetParamIDName();
            const bool anything = descriptor->HasClassName(kDoNotValidate);
            const std::int32_t factoryDefault =
                dynamic_cast<IntegerDescriptor*>(descriptor)
                    ? std::int32_t(static_cast<IntegerDescriptor*>(descriptor)->GetFactoryDefault())
                    : 0;
            for (const Probe& probe : Probes(descriptor)) {
                const std::int32_t value = std::int32_t(probe.value);
                SCOPED_TRACE(idName + " = " + std::to_string(value));
                const bool held = probe.held || anything || value == factoryDefault;
                const int before = own->GetIntegerValue(id);
                EXPECT_EQ(client->SetIntegerValue(id, value), held);
                const std::string refusal = LastWriteRefusal(client);
                if (held) {
                    EXPECT_EQ(refusal, "");
                    EXPECT_EQ(own->GetIntegerValue(id), value);
                } else {
                    ++refusals;
                    const std::string said = std::to_string(value) + " is not a value of parameter " + idName +
                                             " of config " + std::to_string(kHeldConfigId) + " (it holds ";
                    EXPECT_EQ(refusal.compare(0, said.size(), said), 0) << refusal;
                    EXPECT_EQ(own->GetIntegerValue(id), before) << "a refused set changed the config";
                    // What the converter reports is published as it is.
                    EXPECT_TRUE(own->SetIntegerValue(id, value));
                    EXPECT_EQ(client->GetIntegerValue(id), value);
                    ASSERT_TRUE(own->SetIntegerValue(id, before));
                }
            }
        }
        EXPECT_GT(refusals, 0) << "a model with no limit to hold";
        factory->ReleaseConfig(client);
        factory->ReleaseConfig(own);
    }
    EXPECT_GE(models, 4) << "the ROI scalers at least";
}

} // namespace
