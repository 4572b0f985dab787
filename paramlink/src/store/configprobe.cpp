/*
 * Gives tests a config's private parts: each call casts the Config to ConfigBase and gives null or
 * false for a config of another library, and Delivered waits on the queue that Events returns.
 */
#include "store/configprobe.h"

#include "store/configbase.h"

namespace paramlink {

std::shared_ptr<ListenerQueue> ConfigProbe::Events(Config* config)
{
    auto* mine = dynamic_cast<ConfigBase*>(config);
    return mine ? mine->_events : nullptr;
}

std::shared_ptr<ListenerHub> ConfigProbe::Hub(Config* config)
{
    auto* mine = dynamic_cast<ConfigBase*>(config);
    return mine ? mine->_hub : nullptr;
}

bool ConfigProbe::Delivered(Config* config, int timeoutMs)
{
    const std::shared_ptr<ListenerQueue> events = Events(config);
    // A null queue gives false at once, without waiting.
    return events && events->WaitDelivered(timeoutMs);
}

bool ConfigProbe::SetUnreadClock(Config* config, Clock clock)
{
    auto* mine = dynamic_cast<ConfigBase*>(config);
    if (!mine)
        return false;
    mine->_unread.SetClock(std::move(clock));
    return true;
}

} // namespace paramlink
