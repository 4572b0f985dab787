/*
 * Turns each converter config's backing into a refusal reason for RefuseClientSets: an empty
 * reason while backed, the slot's reason otherwise, and the stop reason once closed. One mutex
 * guards the closed flag and serializes these calls, so a Back racing Close cannot replace the
 * stop's refusal; only Open lifts it.
 */
#include "configbacking.h"

#include <mutex>

#include "paramlink/configlink.h"

namespace ConfigBacking {

namespace {

// The converters' configs, one per slot.
const int kFirstConfig = 1;
const int kLastConfig = 4;

std::mutex sMutex;
bool sClosed = false;

}

std::string Refusal(int configId)
{
    return "no converter in slot " + std::to_string(configId);
}

std::string StopRefusal() { return "Portvane is stopping"; }

void Back(int configId, bool backed)
{
    std::lock_guard<std::mutex> lock(sMutex);
    if (sClosed)
        RefuseClientSets(eConfigID_t(configId), StopRefusal());
    else
        RefuseClientSets(eConfigID_t(configId), backed ? std::string() : Refusal(configId));
}

void Close()
{
    std::lock_guard<std::mutex> lock(sMutex);
    sClosed = true;
    for (int configId = kFirstConfig; configId <= kLastConfig; ++configId)
        RefuseClientSets(eConfigID_t(configId), StopRefusal());
}

void Open()
{
    std::lock_guard<std::mutex> lock(sMutex);
    sClosed = false;
}

bool Closed()
{
    std::lock_guard<std::mutex> lock(sMutex);
    return sClosed;
}

}
