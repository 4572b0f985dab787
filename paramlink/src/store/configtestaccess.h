// What a config of this library holds, for tests: its listener queue (to
// wait until the changes pushed so far have reached the listeners, also
// once the config is released), its listeners, and the clock its
// failed-read lines are throttled on.
#ifndef PARAMLINK_CONFIGTESTACCESS_H
#define PARAMLINK_CONFIGTESTACCESS_H

#include <memory>

#include "events/listenerhub.h"
#include "events/listenerqueue.h"
#include "paramlink/config.h"
#include "wire/clock.h"

namespace paramlink {

struct ConfigTestAccess {
    // The config's listener queue; null for a config of another library.
    static std::shared_ptr<ListenerQueue> Events(Config* config);
    // Its listeners (ListenerHub::Awaited tells a release waiting on a
    // callback).
    static std::shared_ptr<ListenerHub> Hub(Config* config);
    // The clock the config's "... unknown" lines are counted on.
    static bool SetUnreadClock(Config* config, Clock clock);
};

} // namespace paramlink

#endif
