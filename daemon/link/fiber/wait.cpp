/*
 * Implements the waits declared in wait.h. Ready either calls poll() directly or turns the wait
 * into a Wait with an absolute deadline and suspends the current fiber. It polls directly outside
 * a fiber, while BlockWaits is set, in a cancelled fiber, or for a zero timeout. Pause repeats
 * descriptor-less Readys until its time is used up or the fiber is cancelled. The end of reads is
 * an atomic that any thread may set; the blocking flag is a plain bool.
 */
#include "fiber/wait.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <poll.h>
#include <unistd.h>

#include "base/daemonclock.h"
#include "fiber/fiber.h"

namespace fiber {

namespace {

std::atomic<long long> sReadsEndMs{-1};
bool sBlocking = false;

} // namespace

void EndReadsBy(long long monotonicMs)
{
    sReadsEndMs.store(monotonicMs, std::memory_order_relaxed);
}

long long ReadsEndMs()
{
    return sReadsEndMs.load(std::memory_order_relaxed);
}

int ReadWaitMs(int idleMs)
{
    const long long end = ReadsEndMs();
    if (end < 0)
        return idleMs;
    // Clamped to [0, idleMs]: with idleMs 1000 and the end 200 ms ahead this gives 200, and once
    // the end has passed it gives 0.
    return static_cast<int>(std::max(0LL, std::min<long long>(idleMs, end - DaemonClock::MonotonicMs())));
}

bool BlockWaits(bool block)
{
    const bool before = sBlocking;
    sBlocking = block;
    return before;
}

int Ready(int fd, short events, int timeoutMs, bool read)
{
    Fiber* self = Fiber::Current();
    if (!self || sBlocking || self->Cancelled() || timeoutMs == 0) {
        struct pollfd ready = {fd, events, 0};
        // A negative fd passes zero descriptors, so poll only sleeps; a cancelled fiber gets
        // timeout 0 and returns at once.
        const int r = ::poll(&ready, fd < 0 ? 0 : 1, self && self->Cancelled() ? 0 : timeoutMs);
        // poll's 0 (time passed) and -1 (error) go back as they are; a positive count becomes the
        // revents.
        return r > 0 ? ready.revents : r;
    }
    Wait wait;
    wait.fd = fd;
    wait.events = events;
    // Relative timeout becomes a deadline: 50 ms asked at monotonic 1000 gives 1050, and a
    // negative timeout means none.
    wait.deadlineMs = timeoutMs < 0 ? -1 : DaemonClock::MonotonicMs() + timeoutMs;
    wait.read = read;
    return Fiber::Suspend(wait);
}

void Pause(int ms)
{
    if (ms <= 0)
        return;
    if (!Fiber::Current()) {
        ::usleep(useconds_t(ms) * 1000);
        return;
    }
    const long long until = DaemonClock::MonotonicMs() + ms;
    // left is recomputed from until, so after an early resume the next Ready waits only for the
    // rest.
    for (long long left = ms; left > 0 && !Fiber::Current()->Cancelled(); left = until - DaemonClock::MonotonicMs())
        Ready(-1, 0, int(left));
}

} // namespace fiber
