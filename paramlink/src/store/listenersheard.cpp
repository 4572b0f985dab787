/*
 * Waits up to within for a ConfigBase's listeners to hear the changes queued so far, and reports
 * how many are still unheard. Any other Config gives false with zero unheard.
 */
#include "paramlink/listenersheard.h"

#include "store/configbase.h"

bool WaitListenersHeard(Config* config, std::chrono::milliseconds within, int* unheard)
{
    if (unheard)
        *unheard = 0;
    auto* ours = dynamic_cast<paramlink::ConfigBase*>(config);
    if (!ours)
        return false;
    size_t waiting = 0;
    const bool heard = ours->WaitHeard(within, unheard ? &waiting : nullptr);
    if (unheard)
        *unheard = int(waiting);
    return heard;
}
