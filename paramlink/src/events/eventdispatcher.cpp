#include "events/eventdispatcher.h"

#include <pthread.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>

#include "events/clientio.h"
#include "events/listenerqueue.h"
#include "wire/netutil.h"

namespace paramlink {

namespace {
// This thread holds the poll and reads sockets in ClientIO::Poll: it looks
// at the ready strands once that round ends.
thread_local bool tPolling = false;
} // namespace

EventDispatcher& EventDispatcher::Instance()
{
    // Never destroyed: its threads may run while the process exits.
    static EventDispatcher* instance = new EventDispatcher;
    return *instance;
}

int EventDispatcher::Threads()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _threads;
}

EventDispatcher::Census EventDispatcher::Count()
{
    std::lock_guard<std::mutex> lock(_mutex);
    Census census;
    census.threads = _threads;
    census.spares = _spares;
    census.delivering = int(_delivering.size());
    census.pollerWaits = _poller && _pollerWaits;
    census.timerArmed = _timerArmed;
    census.spareWakes = _spareWakes;
    return census;
}

void EventDispatcher::Start()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_threads == 0)
        startThreadLocked();
}

PoolView EventDispatcher::viewLocked(SteadyClock::time_point now) const
{
    PoolView view;
    view.threads = _threads;
    view.spares = _spares;
    view.maxThreads = kMaxThreads;
    view.wakePending = _wakePending;
    view.pollerWaits = _poller && _pollerWaits;
    view.pollerStuck = _poller && !_pollerWaits && !Fresh(*_poller, now);
    for (const Worker* w : _delivering)
        if (Fresh(*w, now))
            ++view.fresh;
    return view;
}

bool EventDispatcher::newestFreshLocked(SteadyClock::time_point now, SteadyClock::time_point& start) const
{
    bool any = false;
    for (const Worker* w : _delivering) {
        if (!Fresh(*w, now) || (any && w->turnStart <= start))
            continue;
        start = w->turnStart;
        any = true;
    }
    return any;
}

void EventDispatcher::Schedule(std::shared_ptr<ListenerQueue> strand)
{
    bool wakePoller = false;
    bool wakeSpare = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _ready.push_back(std::move(strand));
        // The poller delivers what it read once its round ends.
        if (tPolling)
            return;
        switch (ForOtherThread(viewLocked(SteadyClock::now()))) {
        case PoolStep::LeaveToDeliverer:
            armLocked();
            break;
        case PoolStep::WakePoller:
            _wakePending = wakePoller = true;
            break;
        case PoolStep::WakeSpare:
            _wakePending = wakeSpare = true;
            break;
        case PoolStep::StartThread:
            startThreadLocked();
            break;
        case PoolStep::AtCap:
            noteAtCapLocked();
            break;
        default:
            break;
        }
    }
    if (wakePoller)
        ClientIO::Instance().Wake();
    if (wakeSpare)
        _spareWait.Wake();
}

bool EventDispatcher::timerNeededLocked() const
{
    return (_poller && !_pollerWaits) || (!_ready.empty() && !_delivering.empty());
}

void EventDispatcher::armLocked()
{
    // Armed already: it goes off no later than needed, and a spare looks
    // again then.
    if (_timerArmed || !timerNeededLocked())
        return;
    SteadyClock::time_point newest;
    // Every turn is stuck already: a spare looked at this state and did
    // what it could; a thread that comes back starts a fresh turn.
    if (!newestFreshLocked(SteadyClock::now(), newest))
        return;
    _timerArmed = true;
    _spareWait.ArmTimer(newest + std::chrono::milliseconds(kStuckMs));
}

void EventDispatcher::disarmIfUnneededLocked()
{
    if (!_timerArmed || timerNeededLocked())
        return;
    _timerArmed = false;
    _spareWait.DisarmTimer();
}

void EventDispatcher::noteAtCapLocked()
{
    if (_atCap)
        return;
    _atCap = true;
    _atCapLog.Log("every event thread but the one reading sockets (" + std::to_string(_threads - 1) +
                      ") sits in a listener; " + std::to_string(_ready.size()) + " config" +
                      (_ready.size() == 1 ? "" : "s") + " wait for one",
                  "more such waits since the last line");
}

bool EventDispatcher::startThreadLocked()
{
    if (_threads >= kMaxThreads)
        return false;
    try {
        std::thread([this] { work(); }).detach();
    } catch (const std::system_error& e) {
        Log(std::string("cannot start an event thread: ") + e.what());
        return false;
    }
    // A spare from now on: it looks at the state once it holds the lock.
    ++_threads;
    ++_spares;
    return true;
}

std::shared_ptr<ListenerQueue> EventDispatcher::popLocked()
{
    std::shared_ptr<ListenerQueue> strand = std::move(_ready.front());
    _ready.pop_front();
    if (_ready.empty()) {
        _atCap = false;
        disarmIfUnneededLocked();
    }
    return strand;
}

void EventDispatcher::deliverLocked(std::unique_lock<std::mutex>& lock, Worker& self)
{
    _delivering.push_back(&self);
    while (!_ready.empty()) {
        std::shared_ptr<ListenerQueue> strand = popLocked();
        self.turnStart = SteadyClock::now();
        armLocked();
        lock.unlock();
        const bool more = strand->RunTurn();
        lock.lock();
        // Behind the others, so one busy config does not starve them.
        if (more)
            _ready.push_back(std::move(strand));
    }
    _delivering.erase(std::find(_delivering.begin(), _delivering.end(), &self));
}

bool EventDispatcher::deliversLocked(PoolStep step)
{
    switch (step) {
    case PoolStep::Deliver:
        return true;
    case PoolStep::StartSpareThenDeliver:
        return startThreadLocked();
    case PoolStep::AtCap:
        noteAtCapLocked();
        return false;
    default:
        return false;
    }
}

void EventDispatcher::pollLocked(std::unique_lock<std::mutex>& lock, Worker& self)
{
    for (;;) {
        _wakePending = false;
        if (!_ready.empty() && deliversLocked(ForPoller(viewLocked(SteadyClock::now())))) {
            _pollerWaits = false;
            deliverLocked(lock, self);
            // Stuck in a listener meanwhile, it lost the poll to a spare.
            if (_poller != &self) {
                ++_spares;
                return;
            }
            _pollerWaits = true;
            disarmIfUnneededLocked();
            continue;
        }
        lock.unlock();
        tPolling = true;
        ClientIO::Instance().Poll(-1);
        tPolling = false;
        lock.lock();
    }
}

bool EventDispatcher::spareStepLocked(Worker& self)
{
    _wakePending = false;
    switch (ForSpare(viewLocked(SteadyClock::now()), !_ready.empty())) {
    case PoolStep::TakePoll:
        // The stuck poller goes on as a delivering thread.
        --_spares;
        _poller = &self;
        _pollerWaits = true;
        return true;
    case PoolStep::WakePoller:
        _wakePending = true;
        ClientIO::Instance().Wake();
        break;
    default:
        break;
    }
    armLocked();
    return false;
}

bool EventDispatcher::spareLocked(std::unique_lock<std::mutex>& lock, Worker& self)
{
    // A spare looks before it sleeps: one just started, or back from a
    // turn, may be needed now.
    if (spareStepLocked(self))
        return true;
    const bool mayEnd = _threads > kKeptThreads;
    lock.unlock();
    const SpareWait::Woken woken = _spareWait.Wait(mayEnd ? kIdleMs : -1);
    lock.lock();
    if (woken.wake || woken.stuckTimer)
        ++_spareWakes;
    // It went off: set again, if still needed, by the step that follows.
    if (woken.stuckTimer)
        _timerArmed = false;
    if (woken.timedOut && _poller && SpareMayEnd(viewLocked(SteadyClock::now()), kKeptThreads, !_ready.empty())) {
        --_threads;
        --_spares;
        return false;
    }
    return true;
}

void EventDispatcher::work()
{
    pthread_setname_np(pthread_self(), "paramlink-ev");
    Worker self;
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        if (!_poller) {
            --_spares;
            _poller = &self;
            _pollerWaits = true;
        }
        if (_poller == &self)
            pollLocked(lock, self);
        else if (!spareLocked(lock, self))
            return;
    }
}

} // namespace paramlink
