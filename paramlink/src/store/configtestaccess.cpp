/*
 * Lets tests reach a ConfigBase's private listener queue, listener hub and unread-line clock. Each
 * accessor first casts the Config to ConfigBase and gives null, or false, for a config of any
 * other class.
 */
#include "store/configtestaccess.h"

#include "store/configbase.h"

namespace paramlink {

std::shared_ptr<ListenerQueue> ConfigTestAccess::Events(Config* config)
{
    auto* mine = dynamic_cast<ConfigBase*>(config);
    return mine ? mine->_events : nullptr;
}

std::shared_ptr<ListenerHub> ConfigTestAccess::Hub(Config* config)
{
    auto* mine = dynamic_cast<ConfigBase*>(config);
    return mine ? mine->_hub : nullptr;
}

bool ConfigTestAccess::SetUnreadClock(Config* config, Clock clock)
{
    auto* mine = dynamic_cast<ConfigBase*>(config);
    if (!mine)
        return false;
    mine->_unread.SetClock(std::move(clock));
    return true;
}

} // namespace paramlink
