/*
 * Creates configs from store URLs. A local URL gets a LocalConfig over the process's ConfigStore
 * for its config ID, and any other URL connects through SocketConfig. CreateConfig logs the reason
 * and returns null on failure. ReleaseConfig hands configs derived from ConfigBase to their
 * Release and deletes any other kind.
 */
#include "paramlink/configfactory.h"

#include "paramlink/configlink.h"

#include "client/socketconfig.h"
#include "store/configstore.h"
#include "store/localconfig.h"
#include "wire/netutil.h"
#include "wire/storeurl.h"

using namespace paramlink;

ConfigFactoryImpl* ConfigFactoryImpl::GetInstance()
{
    // Made on first call and never destroyed; C++ initialises a function-local static once, even
    // under concurrent calls.
    static ConfigFactoryImpl* instance = new ConfigFactoryImpl;
    return instance;
}

// The second argument is ignored.
Config* ConfigFactoryImpl::CreateConfig(std::string url, std::string)
{
    std::string error;
    Config* config = TryCreateConfig(url, error);
    if (!config)
        Log(error);
    return config;
}

void ConfigFactoryImpl::ReleaseConfig(Config* config)
{
    if (!config)
        return;
    // Configs of this library go through Release instead of being deleted here.
    if (auto* ours = dynamic_cast<ConfigBase*>(config)) {
        ours->Release();
        return;
    }
    delete config;
}

Config* TryCreateConfig(const std::string& url, std::string& error)
{
    StoreUrl parsed;
    std::string why;
    if (!ParseStoreUrl(url, parsed, why)) {
        error = "bad store URL \"" + url + "\": " + why;
        return nullptr;
    }
    if (parsed.scheme == StoreUrl::Scheme::Local) {
        ConfigStore* store = ConfigStore::Get(parsed.configID);
        if (!store) {
            error = "no local store for config " + std::to_string(parsed.configID);
            return nullptr;
        }
        return new LocalConfig(store);
    }
    // Any scheme other than Local goes over a socket.
    return SocketConfig::Connect(parsed, error);
}
