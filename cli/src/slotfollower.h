// Which model the converter in a device slot is, as the box's config 0
// shows it (eParamID_Device_N_Type, 0 for an empty slot), and whether that
// changed: each change of it is a converter that went, came or was swapped
// for another, heard on the store library's thread.
#ifndef KNOBCTL_SLOTFOLLOWER_H
#define KNOBCTL_SLOTFOLLOWER_H

#include <atomic>
#include <string>

#include "paramlink/config.h"
#include "tovikconfig/tovikconfig.h"

class SlotFollower : public ConfigEventListener {
public:
    // Listens to the box's config (released with the follower), so that no
    // change after the first Read passes unheard.
    SlotFollower(Config* box, int slot);
    ~SlotFollower() override;
    SlotFollower(const SlotFollower&) = delete;
    SlotFollower& operator=(const SlotFollower&) = delete;

    int Slot() const { return _slot; }
    // The slot's model now and its name ("Hestra"; "None" for an empty
    // slot), as ReadSlotModel reads them; the changes heard until now are
    // taken into account.
    void Read(tovikconfig::ViveRode_t& model, std::string& name);
    // A change was heard since the last Read; on any thread.
    bool Changed() const { return _changes.load() != _read.load(); }
    // The model the last Read gave (0: the slot was empty).
    tovikconfig::ViveRode_t LastModel() const { return _lastModel.load(); }

    int IntegerChanged(eParam_t id, int value, timeval when) override;

private:
    Config* _box;
    const int _slot;
    const eParam_t _typeID;
    ParamDescriptor* _type;
    std::atomic<int> _changes{0};
    // Written by Read on the main thread: the changes counted then.
    std::atomic<int> _read{0};
    std::atomic<tovikconfig::ViveRode_t> _lastModel{0};
};

#endif
