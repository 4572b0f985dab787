#include "serial/readdeadline.h"

#include <time.h>

#include <algorithm>
#include <atomic>

namespace serial {

namespace {

std::atomic<long long> sEndMs{-1};

long long MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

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
