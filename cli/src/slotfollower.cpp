/*
 * Follows one device slot's type parameter on the box's config. The listener counts each event of
 * it, and Read stores that count with the model, so Changed reports only later events.
 */
#include "slotfollower.h"

#include "connection.h"
#include "paramlink/configfactory.h"
#include "tovikconfig/boxparamids.h"

SlotFollower::SlotFollower(Config* box, int slot)
    : _box(box),
      _slot(slot),
      _typeID(tovikconfig::DeviceTypeParamID(slot)),
      _type(box->GetParamDescriptor(_typeID))
{
    _box->AddEventListener(this);
}

SlotFollower::~SlotFollower()
{
    // No callback runs once the config is released.
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(_box);
}

void SlotFollower::Read(tovikconfig::ViveRode_t& model, std::string& name)
{
    // The count is taken before the model is read, so a change heard during the read stays
    // pending.
    _read = _changes.load();
    ReadSlotModel(_box, _type, model, name);
    _lastModel = model;
}

int SlotFollower::IntegerChanged(eParam_t id, int, timeval)
{
    if (id == _typeID)
        ++_changes;
    return 1;
}
