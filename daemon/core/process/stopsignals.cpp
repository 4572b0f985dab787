/*
 * Turns SIGTERM and SIGINT into a Qt signal. The handler writes the monotonic time into a pipe,
 * and a helper thread reads it. For the first signal only, the thread runs the optional callback
 * and posts a high-priority event, and event() then emits Arrived with that time. Hold blocks both
 * signals, so one that comes before the handlers are installed stays pending until the constructor
 * unblocks them. Only one instance at a time owns the pipe and thread.
 */
#include "stopsignals.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "base/daemonclock.h"
#include "base/handover.h"

namespace {

int sPipe[2] = {-1, -1};
std::atomic<bool> sCame{false};
// What the handler writes: the signal's time; what ends the thread.
const qint64 kEnd = -1;

}

namespace {

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// A signal held meanwhile comes now, to the handlers or to the default
// action.
void Release()
{
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}

void StopSignals::Hold()
{
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(std::function<void(qint64)> atSignal, QObject* parent)
    : QObject(parent), _atSignal(std::move(atSignal))
{
    // A second instance, or a failed pipe, starts no thread and installs no handler. The signals
    // are still unblocked, so any held signal meets whatever action is set.
    if (sPipe[0] >= 0 || ::pipe2(sPipe, O_CLOEXEC) != 0) {
        Release();
        return;
    }
    // Cleared so that Came reports only signals that come to this instance.
    sCame = false;
    _thread = std::thread([this] { Wait(); });

    struct sigaction action = {};
    action.sa_handler = &StopSignals::Handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    Release();
}

StopSignals::~StopSignals()
{
    if (!_thread.joinable())
        return;
    // Default actions are restored first, so a later signal no longer writes into the pipe about
    // to be closed.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    const qint64 end = kEnd;
    // The thread ends when it reads kEnd.
    ssize_t written = ::write(sPipe[1], &end, sizeof end);
    (void)written;
    _thread.join();
    ::close(sPipe[0]);
    ::close(sPipe[1]);
    sPipe[0] = sPipe[1] = -1;
    sCame = false;
}

bool StopSignals::Came()
{
    return sCame.load();
}

void StopSignals::Handler(int)
{
    // Async-signal-safe: the monotonic clock and a write of its reading.
    const qint64 at = DaemonClock::MonotonicMs();
    ssize_t written = ::write(sPipe[1], &at, sizeof at);
    (void)written;
}

void StopSignals::Wait()
{
    for (;;) {
        qint64 at = 0;
        const ssize_t got = ::read(sPipe[0], &at, sizeof at);
        // A read error other than EINTR, a short read or end of file ends the thread.
        if (got < 0 && errno == EINTR)
            continue;
        if (got != sizeof at || at == kEnd)
            return;
        // Later signals are read and dropped, so the callback and event happen once.
        const bool first = !sCame.exchange(true);
        if (!first)
            continue;
        if (_atSignal)
            _atSignal(at);
        // The time is stored before the event is posted, so event() emits this signal's time.
        _signalledMs = at;
        QEvent* arrived = new QEvent(QEvent::User);
        HandOver(arrived);
        QCoreApplication::postEvent(this, arrived, Qt::HighEventPriority);
    }
}

bool StopSignals::event(QEvent* e)
{
    TakeOver(e);
    if (e->type() != QEvent::User)
        return QObject::event(e);
    // Arrived carries the time the signal came, not the time the event is handled.
    emit Arrived(_signalledMs.load());
    return true;
}
