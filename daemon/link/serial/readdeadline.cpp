/*
 * Forwards the serial read deadline to the fiber layer.
 */
#include "serial/readdeadline.h"

#include "fiber/wait.h"

namespace serial {

void EndReadsBy(long long monotonicMs)
{
    fiber::EndReadsBy(monotonicMs);
}

int ReadWaitMs(int idleMs)
{
    return fiber::ReadWaitMs(idleMs);
}

bool ReadsEnded()
{
    // The deadline has come when even a 1 ms wait is cut to 0.
    return ReadWaitMs(1) == 0;
}

} // namespace serial
