// A client of one parameter of a converter's config on Portvane's port
// 43111, as knobctl would be: it sets and reads the parameter and hears
// its events. The table is the one of the model number (6: the Hestra),
// filled by the first client of the config that finds the name missing.
#ifndef TOVIK_TEST_CONVERTERCLIENT_H
#define TOVIK_TEST_CONVERTERCLIENT_H

#include <mutex>
#include <string>
#include <vector>

#include "paramlink/config.h"

class ConverterClient : public ConfigEventListener {
public:
    explicit ConverterClient(const std::string& idName, int modelNumber = 6, int configId = 1);
    ~ConverterClient() override;
    ConverterClient(const ConverterClient&) = delete;
    ConverterClient& operator=(const ConverterClient&) = delete;

    // Connects when it has not yet; false while Portvane does not serve.
    bool Connect();
    bool Ok() const { return _config && _id != eParam_t(0); }
    // The store's reason when refused, "" when acknowledged.
    std::string Set(int value);
    // -1 (or "?") when the read fails.
    int Read();
    std::string ReadText();
    // The events heard since the last call.
    std::vector<int> TakeEvents();

    int IntegerChanged(eParam_t id, int value, timeval) override;

private:
    std::string _url;
    Config* _config = nullptr;
    eParam_t _id = eParam_t(0);
    std::mutex _mutex;
    std::vector<int> _events;
};

#endif
