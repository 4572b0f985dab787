/*
 * Builds the set of SIGTERM and SIGINT, adds it to the calling thread's blocked mask, and returns
 * the same set for the waiting thread.
 */
#include "blockstopsignals.h"

#include <pthread.h>

namespace toolcli {

sigset_t BlockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

} // namespace toolcli
