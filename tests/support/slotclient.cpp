/*
 * Fills a slot's descriptor table for a model and opens clients of that slot's config through the
 * config factory, at a localhost URL on port 43111 with caching off and the slot as the config id.
 * WatchedClients opens two clients from one SlotClient: a writer, and a watcher that gets the
 * listener. The listener is removed from the watcher before both clients are released.
 */
#include "slotclient.h"

#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace tovik {
namespace test {

SlotClient::SlotClient(int slot, int modelNumber)
    : _slot(slot), _url("socket://localhost:43111?caching=false&configid=" + std::to_string(slot))
{
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(eConfigID_t(slot));
    // Cleared first, so descriptors that an earlier fill for the same slot left in the table do
    // not stay beside the new model's.
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, tovikconfig::ViveRode_t(modelNumber));
}

eParam_t SlotClient::Id(const std::string& name) const
{
    ParamDescriptor* descriptor = DescriptorRegistry::GetDescriptorTable(eConfigID_t(_slot))->GetDescriptor(name);
    // A name the table lacks gives id 0 rather than a failure.
    return descriptor ? descriptor->GetParamID() : eParam_t(0);
}

Config* SlotClient::Open() const
{
    return ConfigFactoryImpl::GetInstance()->CreateConfig(_url, "");
}

void SlotClient::Release(Config* config)
{
    if (config)
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(config);
}

WatchedClients::WatchedClients(const SlotClient& slot, ConfigEventListener* listener)
    : _listener(listener), _writer(slot.Open()), _watcher(slot.Open())
{
    if (_watcher)
        _watcher->AddEventListener(_listener);
}

WatchedClients::~WatchedClients()
{
    // The listener comes off the watcher before the watcher is released; then the writer is
    // released.
    if (_watcher)
        _watcher->RemoveEventListener(_listener);
    SlotClient::Release(_watcher);
    SlotClient::Release(_writer);
}

} // namespace test
} // namespace tovik
