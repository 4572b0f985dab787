/*
 * Listens on config 0 through the caching socket at port 43110 and keeps, for each change to a
 * watched device-slot parameter, a "name=value" line and the steady-clock time it was recorded.
 * The constructor refills descriptor table 0 before it creates the config, then turns each slot's
 * Type, SN, Name and CxnStatus names into ids. The integer and string callbacks both go through
 * Record, which drops any id that is not watched. Changes, Adds and WaitFor read the two parallel
 * lists under one mutex, and Record wakes WaitFor through the condition variable.
 */
#include "boxwatch.h"

#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

BoxWatch::BoxWatch(const std::vector<int>& slots)
{
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
    // The table is emptied first, so the name lookups below see only the descriptors
    // AddParamDescriptors puts in.
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
    _config = ConfigFactoryImpl::GetInstance()->CreateConfig("socket://localhost:43110?caching=true&configid=0", "");
    // With no config, no listener is added, Ok() reports false and the destructor returns at once.
    if (!_config)
        return;
    for (int slot : slots) {
        for (const char* field : {"Type", "SN", "Name", "CxnStatus"}) {
            const std::string name = "eParamID_Device_" + std::to_string(slot) + "_" + field;
            // A name the table lacks is skipped, so that field is never recorded; slot 2 with
            // "Type" looks up "eParamID_Device_2_Type".
            if (ParamDescriptor* d = _config->GetParamDescriptor(name))
                _watched.insert(d->GetParamID());
        }
    }
    // Registered only after _watched is filled, so callbacks never see a half-built set.
    _config->AddEventListener(this);
}

BoxWatch::~BoxWatch()
{
    if (!_config)
        return;
    _config->RemoveEventListener(this);
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(_config);
}

std::vector<std::string> BoxWatch::Changes()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Returns a copy, so callers iterate without the lock while Record keeps appending.
    return _changes;
}

int BoxWatch::Adds(int typeCode)
{
    const std::string tail = "_Type=" + std::to_string(typeCode);
    int count = 0;
    // Matches on the suffix only: for typeCode 6 the tail is "_Type=6", which
    // "eParamID_Device_1_Type=6" ends with and "eParamID_Device_1_Type=16" does not.
    for (const std::string& change : Changes())
        if (change.size() > tail.size() && change.compare(change.size() - tail.size(), tail.size(), tail) == 0)
            ++count;
    return count;
}

void BoxWatch::Record(eParam_t id, const std::string& value)
{
    if (!_watched.count(id))
        return;
    ParamDescriptor* d = _config->GetParamDescriptor(id);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(_mutex);
    // Falls back to the numeric id when no descriptor is found for it.
    _changes.push_back((d ? d->GetParamIDName() : std::to_string(id)) + "=" + value);
    _times.push_back(now);
    _changed.notify_all();
}

bool BoxWatch::WaitFor(const std::string& change, int waitMs, std::chrono::steady_clock::time_point& at, int times)
{
    std::unique_lock<std::mutex> lock(_mutex);
    size_t found = 0;
    // On each wake-up the predicate rescans the whole list and leaves found at the index of the
    // times-th exact match; with times 2 and matches at 0 and 3, found is 3.
    const bool came = _changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] {
        int seen = 0;
        for (found = 0; found < _changes.size(); ++found)
            if (_changes[found] == change && ++seen == times)
                return true;
        return false;
    });
    // On a time-out found equals the list's size, so _times is only indexed when the wait
    // succeeded.
    if (came)
        at = _times[found];
    return came;
}

int BoxWatch::IntegerChanged(eParam_t id, int value, timeval)
{
    Record(id, std::to_string(value));
    return 0;
}

int BoxWatch::StringChanged(eParam_t id, std::string& value, timeval)
{
    Record(id, value);
    return 0;
}
