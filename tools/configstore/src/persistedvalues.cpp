#include "configstore/persistedvalues.h"

#include <map>
#include <string>

#include "paramlink/config.h"
#include "paramlink/configlink.h"
#include "paramlink/heldparams.h"
#include "tovikconfig/paramdescriptor.h"

namespace configstate {

PersistedValues::PersistedValues(const DescriptorTable& table) : _table(table)
{
    for (eParam_t id : table.GetParamIDs()) {
        ParamDescriptor* d = table.GetDescriptor(id);
        if (d && d->GetPersistenceType() == ePersist_Persists)
            _ids.insert(std::uint32_t(id));
    }
}

bool PersistedValues::Snapshot(Config* config, std::vector<SavedValue>& out) const
{
    out.clear();
    std::vector<HeldParam> held;
    if (!ListHeldParams(config, held))
        return false;
    for (HeldParam& p : held) {
        DescriptorKindInfo info;
        if (!Persists(p.id) || p.idName.empty() || !_table.LookupKind(p.id, info))
            continue;
        SavedValue v;
        v.idName = std::move(p.idName);
        v.integer = p.kind == ValueKind::Integer;
        if (v.integer ? p.intValue == info.integerDefault : p.bytes == info.stringDefault)
            continue;
        v.intValue = p.intValue;
        v.bytes = std::move(p.bytes);
        out.push_back(std::move(v));
    }
    return true;
}

size_t PersistedValues::Restore(Config* config, ParsedState& state) const
{
    if (!state.versionKnown)
        return 0;
    // The last line of each name is the one taken.
    std::map<std::string, const SavedValue*> last;
    for (const SavedValue& v : state.values) {
        auto it = last.find(v.idName);
        if (it != last.end())
            AddProblem(state, it->second->line, v.idName + ": given again on line " + std::to_string(v.line) +
                                                    ", which is taken");
        last[v.idName] = &v;
    }
    size_t taken = 0;
    for (const SavedValue& v : state.values) {
        if (last[v.idName] != &v)
            continue;
        ParamDescriptor* d = _table.GetDescriptor(v.idName);
        DescriptorKindInfo info;
        if (!d || !_table.LookupKind(d->GetParamID(), info)) {
            AddProblem(state, v.line, "config " + std::to_string(config->GetConfigID()) + " has no parameter " + v.idName);
            continue;
        }
        const eParam_t id = d->GetParamID();
        if (!Persists(id)) {
            AddProblem(state, v.line, v.idName + " does not persist");
            continue;
        }
        if (v.integer != (info.kind == ValueKind::Integer)) {
            AddProblem(state, v.line,
                       v.idName + (v.integer ? " holds a text, not an integer" : " holds an integer, not a text"));
            continue;
        }
        bool set = false;
        switch (info.kind) {
        case ValueKind::Integer:
            set = config->SetIntegerValue(id, v.intValue);
            break;
        case ValueKind::String:
            set = config->SetStringValue(id, v.bytes);
            break;
        case ValueKind::Data:
            set = config->SetDataValue(id, v.bytes);
            break;
        }
        if (set)
            ++taken;
        else
            AddProblem(state, v.line, v.idName + ": " + LastWriteRefusal(config));
    }
    return taken;
}

} // namespace configstate
