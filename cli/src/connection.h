// The connection to one config: 0 the box's store, 1..4 the converter in
// that device slot, whose model is read from the box's store first.
#ifndef KNOBCTL_CONNECTION_H
#define KNOBCTL_CONNECTION_H

#include <string>

#include "tovikconfig/tovikconfig.h"

class Config;
class DescriptorTable;
class ParamDescriptor;
class SlotFollower;

// The store URL of a config id.
std::string ConfigURL(int configID);

// Fills the config's descriptor table for its model and connects. False
// when the box's store cannot be reached for a converter's model (then
// *boxAway is set), or the box table lacks the slot's type; a true result
// may still leave config null when the config's own store cannot be
// reached. With follower given, a converter's config gets one (listening
// to the box's store, which stays open for it) that tells when the slot's
// model changes.
bool ConnectConfig(int configID, std::string& modelName, DescriptorTable*& table, Config*& config,
                   Config*& eventsConfig, SlotFollower** follower = nullptr, bool* boxAway = nullptr);

// Why a converter's config was not connected when the box's store could
// not be reached: the line that follows "Unable to connect to config # N".
std::string BoxAwayLine(int configID);

// The slot's model as the box's type descriptor of it shows it: the value
// of an enumeration and the name of its item; a descriptor of another
// class leaves model and name as they are.
void ReadSlotModel(Config* box, ParamDescriptor* type, tovikconfig::ViveRode_t& model, std::string& modelName);

// Empties the config's table and fills it for the model.
DescriptorTable* FillTable(int configID, tovikconfig::ViveRode_t model);

#endif
