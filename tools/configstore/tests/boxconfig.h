// A config of this process's store with the box's table, under an id of the
// test's own so that no other test's values are in it, every value at its
// default (a repeated run finds the last one's values).
#ifndef CONFIGSTORE_TESTS_BOXCONFIG_H
#define CONFIGSTORE_TESTS_BOXCONFIG_H

#include <gtest/gtest.h>

#include <string>

#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

class BoxConfig : public ::testing::Test {
protected:
    void open(eConfigID_t id)
    {
        _table = DescriptorRegistry::GetDescriptorTable(id);
        _table->clear();
        ASSERT_TRUE(tovikconfig::TovikConfig::AddParamDescriptors(_table, 1));
        _config = ConfigFactoryImpl::GetInstance()->CreateConfig("local://configid=" + std::to_string(id), "");
        ASSERT_NE(_config, nullptr);
        reset();
    }
    // Every value back at its default.
    void reset()
    {
        for (const DescriptorTable::Summary& p : _table->Summaries()) {
            if (p.kind.kind == ValueKind::Integer) {
                ASSERT_TRUE(_config->SetIntegerValue(p.id, p.kind.integerDefault));
            } else if (p.kind.kind == ValueKind::String) {
                ASSERT_TRUE(_config->SetStringValue(p.id, p.kind.stringDefault));
            }
        }
    }
    void release()
    {
        if (_config)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(_config);
        _config = nullptr;
    }
    void TearDown() override { release(); }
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

#endif
