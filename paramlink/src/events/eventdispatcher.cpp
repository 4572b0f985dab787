#include "events/eventdispatcher.h"

#include <pthread.h>

#include <chrono>
#include <system_error>
#include <thread>

// The one tie of the library: the event threads wait on the socket
// configs' sockets between listener turns, and ClientIO starts them. Both
// sit on this floor, below the store and the client.
#include "events/clientio.h"
#include "events/listenerqueue.h"
#include "wire/netutil.h"

namespace paramlink {

namespace {
// This thread waits for or reads socket data (ClientIO::Poll), and looks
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

void EventDispatcher::Start()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_threads == 0)
        startThreadLocked(false);
}

void EventDispatcher::Schedule(std::shared_ptr<ListenerQueue> strand)
{
    bool wakePoller = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _ready.push_back(std::move(strand));
        if (tPolling && !_pollerWoken)
            _pollerWoken = true;
        else
            wakePoller = claimLocked();
    }
    if (wakePoller)
        ClientIO::Instance().WakePoller();
}

int EventDispatcher::freeLocked() const
{
    return (_idle - _wakes) + (_polling && !_pollerWoken ? 1 : 0) + (_starting - _startsClaimed);
}

bool EventDispatcher::claimLocked()
{
    if (_idle > _wakes) {
        ++_wakes;
        _workReady.notify_one();
        return false;
    }
    if (_polling && !_pollerWoken) {
        _pollerWoken = true;
        return true;
    }
    if (_starting > _startsClaimed) {
        ++_startsClaimed;
        return false;
    }
    startThreadLocked(true);
    return false;
}

bool EventDispatcher::coverLocked()
{
    bool wakePoller = false;
    // Every thread on its way looks at the ready strands first, and polls
    // when it finds none; the one that takes a strand covers itself.
    if (!_polling && _wakes == 0 && _starting == 0)
        wakePoller = claimLocked();
    if (freeLocked() == 0)
        startThreadLocked(false);
    return wakePoller;
}

bool EventDispatcher::startThreadLocked(bool claimed)
{
    if (_threads >= kMaxThreads)
        return false;
    try {
        std::thread([this] { work(); }).detach();
    } catch (const std::system_error& e) {
        Log(std::string("cannot start an event thread: ") + e.what());
        return false;
    }
    // The new thread counts itself in once it holds the lock we hold.
    ++_threads;
    ++_starting;
    if (claimed)
        ++_startsClaimed;
    return true;
}

void EventDispatcher::work()
{
    pthread_setname_np(pthread_self(), "paramlink-ev");
    std::unique_lock<std::mutex> lock(_mutex);
    --_starting;
    if (_startsClaimed > 0)
        --_startsClaimed;
    for (;;) {
        if (!_ready.empty()) {
            std::shared_ptr<ListenerQueue> strand = std::move(_ready.front());
            _ready.pop_front();
            const bool wakePoller = coverLocked();
            lock.unlock();
            if (wakePoller)
                ClientIO::Instance().WakePoller();
            const bool more = strand->RunTurn();
            lock.lock();
            // Behind the others, so one busy config does not starve them;
            // this thread looks at the list again at once.
            if (more)
                _ready.push_back(std::move(strand));
            continue;
        }
        if (!_polling) {
            // This thread waits for socket data, and reads it, until woken.
            _polling = true;
            _pollerWoken = false;
            tPolling = true;
            lock.unlock();
            ClientIO::Instance().Poll(-1);
            lock.lock();
            tPolling = false;
            _polling = false;
            _pollerWoken = false;
            continue;
        }
        ++_idle;
        const bool woken =
            _workReady.wait_for(lock, std::chrono::milliseconds(kIdleMs), [this] { return _wakes > 0; });
        --_idle;
        if (woken) {
            --_wakes;
            continue;
        }
        if (_threads > 1) {
            --_threads;
            return;
        }
    }
}

} // namespace paramlink
