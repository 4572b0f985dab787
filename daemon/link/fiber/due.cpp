/*
 * Combines a wait's deadline, its strand's cancellation and the end of reads into one due time,
 * then tests that time against now.
 */
#include "fiber/due.h"

namespace fiber {

long long DueMs(const Wait& wait, bool cancelled, long long readsEndMs)
{
    if (cancelled)
        return 0;
    // Example: with a deadline of 500 and reads ending at 300, the result is 300; with a deadline
    // of -1 (never), readsEndMs wins.
    if (wait.read && readsEndMs >= 0 && (wait.deadlineMs < 0 || readsEndMs < wait.deadlineMs))
        return readsEndMs;
    return wait.deadlineMs;
}

bool Due(long long dueMs, int revents, long long nowMs)
{
    return revents != 0 || (dueMs >= 0 && nowMs >= dueMs);
}

} // namespace fiber
