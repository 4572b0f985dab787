// A control panel's client of the box: which model is in a slot, from the
// box's config; then that converter's config: a parameter read, set (or
// the store's reason for refusing it) and the change heard back.
//   c++ -std=c++17 panelclient.cpp $(pkg-config --cflags --libs tovikconfig) -o panelclient
//   ./panelclient 1 eParamID_CfgInMode 1
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "paramlink/paramlink.h"
#include "tovikconfig/descriptors.h"
#include "tovikconfig/tovikconfig.h"

// Hears the changes of one parameter, on the store library's thread.
struct Watch : ConfigEventListener {
    eParam_t id = eParamID_None;
    std::mutex mutex;
    std::condition_variable changed;
    std::string last;

    int heard(eParam_t changedId, const std::string& value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (changedId == id) {
            last = value;
            changed.notify_all();
        }
        return 0;
    }
    int IntegerChanged(eParam_t i, int value, timeval) override { return heard(i, std::to_string(value)); }
    int StringChanged(eParam_t i, std::string& value, timeval) override { return heard(i, value); }
};

// A config of a store, released when it goes. A client knows a config's
// parameters from its own table for the config id, filled before the
// config is opened: model number 1 for the box, the model in the slot for
// a converter.
struct Opened {
    Config* config;
    Opened(eConfigID_t configID, int model, const std::string& url)
    {
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(configID);
        table->clear();
        tovikconfig::TovikConfig::AddParamDescriptors(table, tovikconfig::ViveRode_t(model));
        config = ConfigFactoryImpl::GetInstance()->CreateConfig(url, "");
    }
    ~Opened()
    {
        if (config)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(config);
    }
};

int main(int argc, char** argv)
{
    const int slot = argc == 4 ? std::atoi(argv[1]) : 0;
    if (slot < 1 || slot > 4) {
        std::fprintf(stderr, "usage: panelclient SLOT(1-4) PARAMETER VALUE\n");
        return 2;
    }
    Opened box(0, 1, "socket://localhost:43110?caching=true&configid=0");
    auto* type = box.config ? dynamic_cast<EnumDescriptor*>(box.config->GetParamDescriptor(
                                  "eParamID_Device_" + std::to_string(slot) + "_Type"))
                            : nullptr;
    const int model = type ? box.config->GetIntegerValue(type->GetParamID()) : 0;
    if (model == 0) {
        std::printf("slot %d: no converter\n", slot);
        return 1;
    }
    std::printf("slot %d: %s (model %d)\n", slot, type->GetEnumValueDescriptor(model).name.c_str(), model);

    Watch watch; // outlives the config it listens to
    Opened converter(slot, model, "socket://localhost:43111?caching=true&configid=" + std::to_string(slot));
    Config* c = converter.config;
    ParamDescriptor* param = c ? c->GetParamDescriptor(std::string(argv[2])) : nullptr;
    if (!param)
        return 1;
    const bool text = param->GetParamType() == eCParam_StringValue;
    watch.id = param->GetParamID();
    c->AddEventListener(&watch);

    std::string now;
    int number = 0;
    if (text ? c->GetStringValue(watch.id, now) : c->GetIntegerValue(watch.id, number))
        std::printf("%s = %s\n", argv[2], text ? now.c_str() : std::to_string(number).c_str());
    const std::string value = text ? argv[3] : std::to_string(std::strtol(argv[3], nullptr, 0));
    if (!(text ? c->SetStringValue(watch.id, value) : c->SetIntegerValue(watch.id, std::atoi(value.c_str())))) {
        std::printf("set %s: refused: %s\n", argv[2], LastWriteRefusal(c).c_str());
        return 1;
    }
    std::printf("set %s: done\n", argv[2]);
    std::unique_lock<std::mutex> lock(watch.mutex);
    if (!watch.changed.wait_for(lock, std::chrono::seconds(5), [&] { return watch.last == value; })) {
        std::printf("no event of the change within 5 s\n");
        return 1;
    }
    std::printf("event: %s = %s\n", argv[2], watch.last.c_str());
    return 0;
}
