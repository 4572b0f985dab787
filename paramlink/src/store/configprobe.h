// What a config of this library holds, for tests: its listener queue, to
// wait until the changes pushed so far have reached the listeners, its
// listeners, and the clock its failed-read lines are throttled on.
#ifndef PARAMLINK_CONFIGPROBE_H
#define PARAMLINK_CONFIGPROBE_H

#include <memory>

#include "events/listenerhub.h"
#include "events/listenerqueue.h"
#include "paramlink/config.h"
#include "wire/clock.h"

namespace paramlink {

struct ConfigProbe {
    // The config's listener queue; null for a config of another library.
    static std::shared_ptr<ListenerQueue> Events(Config* config);
    // Its listeners (ListenerHub::Awaited tells a release waiting on a
    // callback).
    static std::shared_ptr<ListenerHub> Hub(Config* config);
    // Every change pushed to the config's listener queue before the call
    // has been delivered (ListenerQueue::WaitDelivered); false when
    // timeoutMs passed first, or config is not of this library.
    static bool Delivered(Config* config, int timeoutMs = 30000);
    // The clock the config's "... unknown" lines are counted on.
    static bool SetUnreadClock(Config* config, Clock clock);
};

} // namespace paramlink

#endif
