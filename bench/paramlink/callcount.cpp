/*
 * Counts the threads this process starts and eight kinds of system-call wrapper it uses, and
 * snapshots those counts with getrusage figures. Because this program defines pthread_create,
 * epoll_wait, recv, poll and the others itself, calls to them from this process, libraries
 * included, reach these definitions. Each one bumps a relaxed atomic counter and forwards to the
 * next definition, found once with dlsym. Usage::Now takes a snapshot, and ReportPer turns the
 * difference of two snapshots into per-unit benchmark counters.
 */
#include "callcount.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace bench {
namespace {

std::atomic<long> g_starts{0};
std::atomic<long> g_calls[int(Call::Kinds)];

// Indexed by int(Call), so the order must match the Call enum.
const char* const kNames[int(Call::Kinds)] = {"epoll_wait", "epoll_ctl", "recv", "send",
                                              "read",       "write",     "poll", "timerfd_settime"};

// Relaxed ordering is enough: only the totals are read, and nothing else is published through
// them.
void Count(Call call) { g_calls[int(call)].fetch_add(1, std::memory_order_relaxed); }

// The C library's own function of that name.
template <typename F>
F Real(const char* name)
{
    // RTLD_NEXT skips this program's own definition, so a wrapper never calls itself.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The counters are read one after another, so a call made during the snapshot may appear in one
// kind and not another.
Usage Usage::Now()
{
    rusage r;
    getrusage(RUSAGE_SELF, &r);
    Usage u;
    // User and system time summed, e.g. 1 s 600000 µs plus 0 s 500000 µs gives 2.1 s.
    u.cpu = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    u.voluntary = r.ru_nvcsw;
    u.involuntary = r.ru_nivcsw;
    u.starts = g_starts.load(std::memory_order_relaxed);
    for (int i = 0; i < int(Call::Kinds); ++i)
        u.calls[i] = g_calls[i].load(std::memory_order_relaxed);
    return u;
}

void ReportPer(benchmark::State& state, const Usage& before, const Usage& after, double per, const char* unit)
{
    // A non-positive unit count reports nothing rather than dividing by zero.
    if (per <= 0)
        return;
    // With unit "set" the names become "cpu_us_per_set", "recv_per_set" and so on.
    const std::string tail = std::string("_per_") + unit;
    state.counters["cpu_us" + tail] = (after.cpu - before.cpu) * 1e6 / per;
    state.counters["csw" + tail] =
        double(after.voluntary - before.voluntary + after.involuntary - before.involuntary) / per;
    state.counters["starts" + tail] = double(after.starts - before.starts) / per;
    long all = 0;
    for (int i = 0; i < int(Call::Kinds); ++i) {
        const long made = after.calls[i] - before.calls[i];
        all += made;
        // Kinds with no calls get no counter, but all kinds still go into the sys total.
        if (made > 0)
            state.counters[kNames[i] + tail] = double(made) / per;
    }
    state.counters["sys" + tail] = double(all) / per;
}

} // namespace bench

using bench::Call;
using bench::Count;
using bench::Real;

// Every thread this process starts passes here, the library's among them.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    // Resolved once, on first use; static initialisation is thread-safe, and each later call skips
    // the dlsym lookup.
    static const auto real = Real<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>(
        "pthread_create");
    // Counted before the real call, so failed thread creations are counted too.
    bench::g_starts.fetch_add(1, std::memory_order_relaxed);
    return real(thread, attr, start, arg);
}

extern "C" int epoll_wait(int epfd, epoll_event* events, int maxevents, int timeout)
{
    static const auto real = Real<int (*)(int, epoll_event*, int, int)>("epoll_wait");
    Count(Call::EpollWait);
    return real(epfd, events, maxevents, timeout);
}

extern "C" int epoll_ctl(int epfd, int op, int fd, epoll_event* event)
{
    static const auto real = Real<int (*)(int, int, int, epoll_event*)>("epoll_ctl");
    Count(Call::EpollCtl);
    return real(epfd, op, fd, event);
}

extern "C" ssize_t recv(int fd, void* buf, size_t n, int flags)
{
    static const auto real = Real<ssize_t (*)(int, void*, size_t, int)>("recv");
    Count(Call::Recv);
    return real(fd, buf, n, flags);
}

extern "C" ssize_t send(int fd, const void* buf, size_t n, int flags)
{
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, int)>("send");
    Count(Call::Send);
    return real(fd, buf, n, flags);
}

extern "C" ssize_t read(int fd, void* buf, size_t n)
{
    // Counts every read in the process, including this program's own pipe reads such as those in
    // StartServer.
    static const auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
    Count(Call::Read);
    return real(fd, buf, n);
}

extern "C" ssize_t write(int fd, const void* buf, size_t n)
{
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    Count(Call::Write);
    return real(fd, buf, n);
}

extern "C" int poll(pollfd* fds, nfds_t n, int timeout)
{
    static const auto real = Real<int (*)(pollfd*, nfds_t, int)>("poll");
    Count(Call::Poll);
    return real(fds, n, timeout);
}

extern "C" int timerfd_settime(int fd, int flags, const itimerspec* value, itimerspec* old)
{
    static const auto real = Real<int (*)(int, int, const itimerspec*, itimerspec*)>("timerfd_settime");
    Count(Call::TimerSet);
    return real(fd, flags, value, old);
}
