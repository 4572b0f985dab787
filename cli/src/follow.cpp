// knobctl following the converter in its device slot: a converter that
// goes, comes or is swapped for another model brings the new model's table.
#include "connection.h"
#include "knobctl.h"
#include "slotfollower.h"
#include "tovikconfig/paramdescriptor.h"

void Knobctl::Follow(SlotFollower* follower, const std::string& modelName)
{
    _follower = follower;
    _modelName = modelName;
    _slotEmpty = follower && follower->LastModel() == 0;
}

std::vector<std::string> Knobctl::WatchedNames()
{
    std::vector<std::string> names;
    for (eParam_t id : _watchedIds.Snapshot())
        if (ParamDescriptor* descriptor = _config->GetParamDescriptor(id))
            names.push_back(descriptor->GetParamIDName());
    return names;
}

bool Knobctl::FollowSlotPending() const
{
    const SlotFollower* follower = _follower.load();
    return follower && _config && follower->Changed();
}

bool Knobctl::FollowSlot()
{
    if (!FollowSlotPending())
        return false;
    tovikconfig::ViveRode_t model = 1;
    std::string name = _modelName;
    SlotFollower* follower = _follower.load();
    follower->Read(model, name);
    const int configID = follower->Slot();
    if (model == 0) {
        // The store keeps the last converter's parameters and values.
        _slotEmpty = true;
        std::fprintf(_out, "config %d: the slot is empty; its last converter's parameters stay\n", configID);
        std::fflush(_out);
        return true;
    }
    std::vector<std::string> dropped;
    {
        // No event callback holds a descriptor of the old table meanwhile.
        std::lock_guard<std::mutex> lock(_tableMutex);
        const std::vector<std::string> watched = WatchedNames();
        FillTable(configID, model);
        _watchedIds.Clear();
        for (const std::string& idName : watched) {
            if (ParamDescriptor* descriptor = _config->GetParamDescriptor(idName))
                _watchedIds.Add(descriptor->GetParamID());
            else
                dropped.push_back(idName);
        }
    }
    _slotEmpty = false;
    _modelName = name;
    ListParamNames();
    std::fprintf(_out, "config %d: the slot now holds %s (model %d); parameters reloaded\n", configID, name.c_str(),
                 int(model));
    for (const std::string& idName : dropped)
        std::fprintf(_out, "no longer watching %s: config %d has no such parameter now\n", idName.c_str(), configID);
    std::fflush(_out);
    return true;
}
