/*
 * One epoll set waits on an eventfd for wake-ups and on a timerfd for the stuck timer. Each is
 * registered edge-triggered under its own key, so Wait can tell which one fired. Wake adds to the
 * eventfd counter, SetTimer arms a one-shot expiry and UnsetTimer disarms it. Setup failures in
 * the constructor are only logged.
 */
#include "events/sparewait.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "wire/netutil.h"

namespace paramlink {

namespace {
const std::uint64_t kSpareWakeKey = 0;
const std::uint64_t kTimerKey = 1;
const int kFailedWaitPauseMs = 1000;

bool Add(int epoll, int fd, std::uint64_t key)
{
    epoll_event e;
    std::memset(&e, 0, sizeof e);
    // Edge-triggered: one waiting thread per wake-up and per expiry.
    e.events = EPOLLIN | EPOLLET;
    e.data.u64 = key;
    return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &e) == 0;
}
} // namespace

SpareWait::SpareWait()
    : _epoll(epoll_create1(EPOLL_CLOEXEC)),
      _wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      _timer(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    // The check stops at the first failure, so errno in the log comes from that step.
    if (_epoll < 0 || _wake < 0 || _timer < 0 || !Add(_epoll, _wake, kSpareWakeKey) || !Add(_epoll, _timer, kTimerKey))
        Log(std::string("cannot make the event threads' spare wait: ") + std::strerror(errno));
}

SpareWait::Woken SpareWait::Wait(int timeoutMs)
{
    Woken woken;
    epoll_event events[2];
    // At most two events, one per descriptor; a negative timeout waits with no limit.
    const int n = epoll_wait(_epoll, events, 2, timeoutMs);
    if (n < 0) {
        if (errno != EINTR) {
            Log(std::string("cannot wait for event thread work: ") + std::strerror(errno));
            // The pause keeps a wait that keeps failing from spinning the thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(kFailedWaitPauseMs));
        }
        // An interrupted wait returns with every flag false, timedOut included.
        return woken;
    }
    woken.timedOut = n == 0;
    for (int i = 0; i < n; ++i) {
        std::uint64_t count;
        if (events[i].data.u64 == kSpareWakeKey) {
            // Read already when another thread took an earlier wake-up.
            ssize_t ignored = read(_wake, &count, sizeof count);
            (void)ignored;
            woken.wake = true;
        } else {
            // Nothing to read when set again or unset since it went off.
            woken.stuckTimer = read(_timer, &count, sizeof count) == ssize_t(sizeof count);
        }
    }
    return woken;
}

void SpareWait::Wake()
{
    std::uint64_t one = 1;
    ssize_t ignored = write(_wake, &one, sizeof one);
    (void)ignored;
}

void SpareWait::SetTimer(std::chrono::steady_clock::duration in)
{
    // A zero time would unset it.
    const long long ns = std::max<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(in).count(), 1);
    itimerspec when;
    std::memset(&when, 0, sizeof when);
    // 1500000000 ns splits into 1 s and 500000000 ns.
    when.it_value.tv_sec = time_t(ns / 1000000000);
    when.it_value.tv_nsec = long(ns % 1000000000);
    // Flags 0 make the time relative, and the zero it_interval makes the timer fire once.
    timerfd_settime(_timer, 0, &when, nullptr);
}

void SpareWait::UnsetTimer()
{
    itimerspec off;
    std::memset(&off, 0, sizeof off);
    // An all-zero it_value disarms the timer.
    timerfd_settime(_timer, 0, &off, nullptr);
}

} // namespace paramlink
