// Watches the box's config 0 through the store, as a client would, and
// records every change of the chosen device slots' parameters.
#ifndef TOVIK_TEST_BOXWATCH_H
#define TOVIK_TEST_BOXWATCH_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "paramlink/config.h"

class BoxWatch : public ConfigEventListener {
public:
    // Slots are 1 to 4.
    explicit BoxWatch(const std::vector<int>& slots);
    ~BoxWatch() override;

    bool Ok() const { return _config != nullptr; }
    // "eParamID_Device_2_Type=0" and so on, in the order they came.
    std::vector<std::string> Changes();
    // How often a slot was shown with the type code: a converter's adds
    // (6: a Hestra, 15: a Mardex).
    int Adds(int typeCode);
    // Waits up to waitMs for the change ("eParamID_Device_1_Type=6") to
    // have come `times` times, and says when it came the last of them.
    bool WaitFor(const std::string& change, int waitMs, std::chrono::steady_clock::time_point& at,
                 int times = 1);

    int IntegerChanged(eParam_t id, int value, timeval when) override;
    int StringChanged(eParam_t id, std::string& value, timeval when) override;

private:
    void Record(eParam_t id, const std::string& value);

    Config* _config = nullptr;
    std::set<eParam_t> _watched;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _changes;
    std::vector<std::chrono::steady_clock::time_point> _times;
};

#endif
