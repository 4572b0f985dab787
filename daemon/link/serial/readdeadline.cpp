#include "serial/readdeadline.h"

#include "base/monotonicms.h"

#include <algorithm>
#include <atomic>

namespace serial {

namespace {

std::atomic<long long> sEndMs{-1};

} // namespace

void EndReadsBy(long long monotonicMs)
{
    sEndMs.store(monotonicMs, std::memory_order_relaxed);
}

int ReadWaitMs(int idleMs)
{
    const long long end = sEndMs.load(std::memory_order_relaxed);
    if (end < 0)
        return idleMs;
    return static_cast<int>(std::max(0LL, std::min<long long>(idleMs, end - MonotonicMs())));
}

} // namespace serial
