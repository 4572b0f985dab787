// A control panel's client of the box: which model is in a slot, from the
// box's config; then that converter's config: a parameter read and set (or
// the store's reason for refusing the set) and the change heard back; or,
// without a value, the parameter shown as it changes, through converters
// that come, go or are swapped for another model, until interrupted.
//   LIBDIR=$(pkg-config --variable=libdir tovikconfig)
//   c++ -std=c++17 panelclient.cpp $(pkg-config --cflags --libs tovikconfig) -Wl,-rpath,$LIBDIR -o panelclient
//   ./panelclient 1 eParamID_CfgInMode 1
//   ./panelclient 1 eParamID_ModuleName
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "paramlink/paramlink.h"
#include "tovikconfig/descriptors.h"
#include "tovikconfig/tovikconfig.h"

// Hears, on the store library's thread, the changes of one parameter of the
// converter's config and of the slot's model in the box's config.
struct Heard : ConfigEventListener {
    eParam_t slotType = eParamID_None;
    std::mutex mutex;
    std::condition_variable changed;
    eParam_t id = eParamID_None;
    std::vector<std::string> values; // of id, in the order they came
    int slotChanges = 0;

    int heard(eParam_t changedId, const std::string& value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (changedId == slotType)
            ++slotChanges;
        else if (changedId == id)
            values.push_back(value);
        changed.notify_all();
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

// A number as knobctl reads one, the whole text: decimal without a leading 0
// (010: 8 or 10?) or hex after 0x, -2147483648 to 4294967295 (as 32 bits).
bool ReadNumber(const char* text, int& number)
{
    const char* digits = text + (*text == '-' || *text == '+');
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const unsigned char first = digits[hex ? 2 : 0];
    if (!(hex ? std::isxdigit(first) : std::isdigit(first)) || (!hex && first == '0' && digits[1]))
        return false;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, hex ? 16 : 10);
    if (errno || *end || n < -0x80000000LL || n > 0xFFFFFFFFLL)
        return false;
    number = static_cast<int>(static_cast<unsigned>(n));
    return true;
}

// The parameter's value as text; false when it cannot be read.
bool Read(Config* c, ParamDescriptor* param, std::string& value)
{
    int number = 0;
    if (param->GetParamType() == eCParam_StringValue)
        return c->GetStringValue(param->GetParamID(), value);
    if (!c->GetIntegerValue(param->GetParamID(), number))
        return false;
    value = std::to_string(number);
    return true;
}

// Sets the value; 0 once the store took it and its change was heard (or
// it held that value already, which brings no event).
int Set(Config* c, ParamDescriptor* param, const std::string& name, const char* text, Heard& heard)
{
    const bool isText = param->GetParamType() == eCParam_StringValue;
    int number = 0;
    if (!isText && !ReadNumber(text, number)) {
        std::printf("set %s: not sent: %s is not a number (decimal without a leading 0, or hexadecimal after 0x; "
                    "-2147483648 to 4294967295)\n", name.c_str(), text);
        return 1;
    }
    const std::string value = isText ? text : std::to_string(number);
    std::string before;
    const bool known = Read(c, param, before);
    if (!(isText ? c->SetStringValue(param->GetParamID(), value) : c->SetIntegerValue(param->GetParamID(), number))) {
        std::printf("set %s: refused: %s\n", name.c_str(), LastWriteRefusal(c).c_str());
        return 1;
    }
    if (known && before == value) {
        std::printf("set %s: done (it held that value already: no change, no event)\n", name.c_str());
        return 0;
    }
    std::printf("set %s: done\n", name.c_str());
    std::unique_lock<std::mutex> lock(heard.mutex);
    const auto isHeard = [&] {
        for (const std::string& v : heard.values)
            if (v == value)
                return true;
        return false;
    };
    if (!heard.changed.wait_for(lock, std::chrono::seconds(5), isHeard)) {
        std::printf("no event of the change within 5 s\n");
        return 1;
    }
    std::printf("event: %s = %s\n", name.c_str(), value.c_str());
    return 0;
}

int main(int argc, char** argv)
{
    int slot = 0;
    if ((argc != 3 && argc != 4) || !ReadNumber(argv[1], slot) || slot < 1 || slot > 4) {
        std::fprintf(stderr, "usage: panelclient SLOT(1-4) PARAMETER [VALUE]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string name = argv[2];
    Heard heard; // outlives the configs it listens to
    Opened box(0, 1, "socket://localhost:43110?caching=true&configid=0");
    auto* type = box.config ? dynamic_cast<EnumDescriptor*>(box.config->GetParamDescriptor(
                                  "eParamID_Device_" + std::to_string(slot) + "_Type"))
                            : nullptr;
    if (!type)
        return 1;
    // Listening first, so no change of the slot passes unheard.
    heard.slotType = type->GetParamID();
    box.config->AddEventListener(&heard);
    for (;;) {
        int seen;
        {
            std::lock_guard<std::mutex> lock(heard.mutex);
            seen = heard.slotChanges;
            heard.values.clear();
        }
        const int model = box.config->GetIntegerValue(type->GetParamID());
        if (model == 0)
            std::printf("slot %d: no converter\n", slot);
        else
            std::printf("slot %d: %s (model %d)\n", slot, type->GetEnumValueDescriptor(model).name.c_str(), model);
        // The table filled for this model; released when the model changes.
        std::unique_ptr<Opened> converter;
        if (model != 0)
            converter.reset(new Opened(slot, model, "socket://localhost:43111?caching=true&configid=" +
                                                        std::to_string(slot)));
        Config* c = converter ? converter->config : nullptr;
        ParamDescriptor* param = c ? c->GetParamDescriptor(name) : nullptr;
        if (c && !param)
            std::printf("%s: no such parameter\n", name.c_str());
        if (!param && argc == 4)
            return 1;
        if (param) {
            {
                std::lock_guard<std::mutex> lock(heard.mutex);
                heard.id = param->GetParamID();
            }
            c->AddEventListener(&heard);
            std::string now;
            if (Read(c, param, now))
                std::printf("%s = %s\n", name.c_str(), now.c_str());
            if (argc == 4)
                return Set(c, param, name, argv[3], heard);
        }
        // Shown as it changes, until the slot's converter changes.
        std::unique_lock<std::mutex> lock(heard.mutex);
        for (size_t shown = 0; heard.slotChanges == seen;) {
            heard.changed.wait(lock);
            for (; shown < heard.values.size(); ++shown)
                std::printf("event: %s = %s\n", name.c_str(), heard.values[shown].c_str());
        }
        heard.id = eParamID_None;
    }
}
