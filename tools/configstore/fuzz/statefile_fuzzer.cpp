// State files of any bytes: parsed, taken into config 0 of this process's
// store as the store takes them at start (a group of settings whole or not
// at all), and what parsed written out and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "configstore/persistedvalues.h"
#include "configstore/statefile.h"
#include "paramlink/configfactory.h"
#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"
#include "tovikconfig/tovikconfig.h"

namespace {

struct Box {
    Box()
    {
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
        table->clear();
        tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
        HoldIntegersToTable(0, IntegerHold::EverySet);
        config = ConfigFactoryImpl::GetInstance()->CreateConfig("local://configid=0", "");
        persisted = new configstate::PersistedValues(*table);
    }
    Config* config = nullptr;
    configstate::PersistedValues* persisted = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Box box;
    configstate::ParsedState state = configstate::ParseState(std::string(reinterpret_cast<const char*>(data), size));
    if (state.problems.size() > configstate::kMaxProblems)
        std::abort();
    const configstate::PersistedValues::Restored restored = box.persisted->Restore(box.config, state);
    // A group partly taken: a member left out that the file gave, or one
    // it may have lost.
    for (const configstate::SettingGroup& group : configstate::BoxSettingGroups()) {
        bool taken = false;
        for (const configstate::NamedLine& v : restored.taken)
            for (const std::string& member : group.members)
                taken = taken || v.idName == member;
        for (const configstate::NamedLine& v : restored.left)
            for (const std::string& member : group.members)
                if (taken && v.idName == member && (v.line != 0 || state.namelessLoss))
                    std::abort();
    }
    if (!state.versionKnown)
        return 0;
    // What parsed is written so that it reads back the same, whole.
    const std::string again = configstate::FormatState(state.values);
    const configstate::ParsedState reread = configstate::ParseState(again);
    if (!reread.problems.empty() || reread.values.size() != state.values.size())
        std::abort();
    for (std::size_t i = 0; i < reread.values.size(); ++i) {
        const configstate::SavedValue& a = state.values[i];
        const configstate::SavedValue& b = reread.values[i];
        if (a.idName != b.idName || a.integer != b.integer || a.intValue != b.intValue || a.bytes != b.bytes)
            std::abort();
    }
    return 0;
}
