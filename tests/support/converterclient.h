// A client of one parameter of a converter's config on Portvane's port
// 43111, as knobctl would be: it sets and reads the parameter and hears
// its events. The table is the one of the model number (6: the Hestra),
// filled by the first client of the config for that model.
#ifndef TOVIK_TEST_CONVERTERCLIENT_H
#define TOVIK_TEST_CONVERTERCLIENT_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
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

// Sets one parameter of a converter's config, on a thread of its own, from
// before Portvane serves until a set is taken (the connection status, to
// the value a bound converter has, changes nothing the converter sees),
// and reads another one the moment one is: what a client that writes
// first sees of the converter.
class FirstTakenSet {
public:
    explicit FirstTakenSet(const std::string& readIdName, const std::string& setIdName = "eParamID_CxnStatus",
                           int setValue = 0);
    ~FirstTakenSet();
    FirstTakenSet(const FirstTakenSet&) = delete;
    FirstTakenSet& operator=(const FirstTakenSet&) = delete;

    static constexpr int kNoneTaken = -2;
    // The value read after the first set taken; kNoneTaken while none was.
    int ReadWhenTaken() const { return _read; }

private:
    void Run(const std::string& readIdName, const std::string& setIdName, int setValue);

    std::atomic<bool> _stop{false};
    std::atomic<int> _read{kNoneTaken};
    std::thread _thread;
};

#endif
