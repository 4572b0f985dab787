// A converter's config as Portvane's clients reach it (port 43111): the
// descriptors of a slot's config filled for a model, its parameters' ids
// by name, and clients' connections to it.
#ifndef TOVIK_TEST_SLOTCLIENT_H
#define TOVIK_TEST_SLOTCLIENT_H

#include <string>

#include "paramlink/config.h"

namespace tovik {
namespace test {

class SlotClient {
public:
    // The config of a slot (1 to 4) with the descriptors of the model
    // number.
    SlotClient(int slot, int modelNumber);

    // The id of a parameter; 0 when the model has none of that name.
    eParam_t Id(const std::string& name) const;
    // A new client of the config (without caching); null when it cannot
    // be had.
    Config* Open() const;
    // Gives a client back; null does nothing.
    static void Release(Config* config);

private:
    int _slot;
    std::string _url;
};

// Two clients of a slot's config: one that writes, and one whose events a
// listener hears for as long as the pair lives.
class WatchedClients {
public:
    WatchedClients(const SlotClient& slot, ConfigEventListener* listener);
    ~WatchedClients();
    WatchedClients(const WatchedClients&) = delete;
    WatchedClients& operator=(const WatchedClients&) = delete;

    bool Ok() const { return _writer && _watcher; }
    Config* Writer() const { return _writer; }

private:
    ConfigEventListener* _listener;
    Config* _writer;
    Config* _watcher;
};

} // namespace test
} // namespace tovik

#endif
