// The daemon's one monotonic time: milliseconds on CLOCK_MONOTONIC (as the
// steady clock and Qt's timers read it). Async-signal-safe, so a signal
// handler may stamp with it what the serial reads and the stop compare.
#ifndef PORTVANE_MONOTONICMS_H
#define PORTVANE_MONOTONICMS_H

#include <time.h>

inline long long MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

#endif
