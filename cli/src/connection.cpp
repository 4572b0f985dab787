/*
 * Connects knobctl to one config's store. Config 0 is the box, with a fixed model. Any other id is
 * a converter slot whose model is first read from the box's store through the box's device-type
 * descriptor for that slot. The model picks the descriptors FillTable loads into the registry
 * table for that config id, and only then is the config created from ConfigURL. The box connection
 * made for a converter is released after the read, unless a SlotFollower is requested; the
 * follower then keeps that connection to listen for model changes.
 */
#include "connection.h"

#include <cstdio>

#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "slotfollower.h"
#include "tovikconfig/boxparamids.h"
#include "tovikconfig/enumdescriptor.h"

namespace {

const char kBoxURL[] = "socket://localhost:43110?caching=true&configid=0";
const char kConverterURL[] = "socket://localhost:43111?caching=true&configid=%d";
const char kBoxModelName[] = "BRISCO";
const tovikconfig::ViveRode_t kBoxModel = 1;

} // namespace

std::string ConfigURL(int configID)
{
    if (configID == 0)
        return kBoxURL;
    char url[80];
    std::snprintf(url, sizeof url, kConverterURL, configID);
    return url;
}

void ReadSlotModel(Config* box, ParamDescriptor* type, tovikconfig::ViveRode_t& model, std::string& modelName)
{
    // Only an enumeration descriptor is read; for any other class, model and modelName keep the
    // caller's values, so ConnectConfig's defaults stand.
    if (EnumDescriptor* types = dynamic_cast<EnumDescriptor*>(type)) {
        const int value = box->GetIntegerValue(types->GetParamID());
        model = tovikconfig::ViveRode_t(value);
        // The item is looked up by the value's unsigned bits.
        modelName = types->GetEnumValueDescriptor(unsigned(value)).name;
    }
}

DescriptorTable* FillTable(int configID, tovikconfig::ViveRode_t model)
{
    // Clearing first means a new model replaces the table rather than adding to the old model's
    // descriptors.
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(configID);
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, model);
    return table;
}

std::string BoxAwayLine(int configID)
{
    return "config " + std::to_string(configID) +
           " itself was not tried: knobctl reads its converter's model from the box's store (config 0 on port "
           "43110) first, and that store cannot be reached";
}

bool ConnectConfig(int configID, std::string& modelName, DescriptorTable*& table, Config*& config,
                   Config*& eventsConfig, SlotFollower** follower, bool* boxAway)
{
    tovikconfig::ViveRode_t model = kBoxModel;
    if (configID == 0) {
        modelName = kBoxModelName;
    } else {
        // The slot's model comes from the box's store.
        std::string boxName;
        DescriptorTable* boxTable = nullptr;
        Config* box = nullptr;
        Config* boxEvents = nullptr;
        // With id 0 this call does not recurse again. It fills config 0's table for the box model
        // and opens the box's store, with no follower and no boxAway.
        ConnectConfig(0, boxName, boxTable, box, boxEvents);
        if (!box) {
            if (boxAway)
                *boxAway = true;
            return false;
        }
        // Asks the box for the descriptor of the parameter that holds this slot's device type; its
        // value becomes the model.
        ParamDescriptor* type = box->GetParamDescriptor(tovikconfig::DeviceTypeParamID(configID));
        if (!type) {
            std::fprintf(stderr, "GetParamDescriptor() returned null.\n");
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(box);
            return false;
        }
        if (follower) {
            // It listens before it reads; the box's config is its own now.
            *follower = new SlotFollower(box, configID);
            (*follower)->Read(model, modelName);
        } else {
            ReadSlotModel(box, type, model, modelName);
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(box);
        }
    }
    table = FillTable(configID, model);
    // CreateConfig may return null and the result is still true; events come from the same object
    // as values.
    config = ConfigFactoryImpl::GetInstance()->CreateConfig(ConfigURL(configID), "");
    eventsConfig = config;
    return true;
}
