// What this process spends, counted where it passes rather than timed:
// CPU and context switches (getrusage), threads started (pthread_create)
// and the system calls the store library makes through the C library's
// wrappers (its waits, socket reads and writes, wake-ups and timer
// settings), each counted by name. Futex waits inside the C library's
// locks are not seen here: the context switches show those that slept.
#ifndef PARAMLINK_CALLCOUNT_H
#define PARAMLINK_CALLCOUNT_H

#include <benchmark/benchmark.h>

namespace bench {

enum class Call { EpollWait, EpollCtl, Recv, Send, Read, Write, Poll, TimerSet, Kinds };

struct Usage {
    double cpu = 0;
    long voluntary = 0;
    long involuntary = 0;
    long starts = 0;
    long calls[int(Call::Kinds)] = {};

    static Usage Now();
};

// The costs between before and after per unit ("set", "event", "s"):
// cpu_us_per_, csw_per_, starts_per_, sys_per_ (every counted call) and
// one counter per kind of call that was made (timerfd_settime_per_ ...).
void ReportPer(benchmark::State& state, const Usage& before, const Usage& after, double per, const char* unit);

} // namespace bench

#endif
