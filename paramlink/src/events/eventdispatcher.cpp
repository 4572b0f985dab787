/*
 * Wraps an EventPool in a never-destroyed singleton. Each detached worker thread loops on the
 * pool's next task: hold the poll and wait in ClientIO::Poll with no timeout, run one listener
 * queue's turn, wait as a spare, or return. tPolling marks the thread inside Poll, so strands it
 * schedules during that round are flagged to the pool.
 */
#include "events/eventdispatcher.h"

#include <pthread.h>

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

EventDispatcher::EventDispatcher() : _pool(*this, Clock(), EventPool::Limits()) {}

void EventDispatcher::Schedule(std::shared_ptr<ListenerQueue> strand) { _pool.Schedule(std::move(strand), tPolling); }

void EventDispatcher::Start() { _pool.Start(); }

int EventDispatcher::Threads() { return _pool.Threads(); }

EventPool::Census EventDispatcher::Count() { return _pool.Count(); }

// A thread that cannot be created is logged and reported as false, instead of letting
// std::system_error escape.
bool EventDispatcher::StartThread()
{
    try {
        std::thread([this] { work(); }).detach();
    } catch (const std::system_error& e) {
        Log(std::string("cannot start an event thread: ") + e.what());
        return false;
    }
    return true;
}

// The poller blocks in Poll(-1), so only ClientIO's eventfd can end its wait.
void EventDispatcher::WakePoller() { ClientIO::Instance().Wake(); }

void EventDispatcher::WakeSpare() { _spareWait.Wake(); }

void EventDispatcher::SetTimer(Clock::duration in) { _spareWait.SetTimer(in); }

void EventDispatcher::UnsetTimer() { _spareWait.UnsetTimer(); }

void EventDispatcher::work()
{
    pthread_setname_np(pthread_self(), "paramlink-ev");
    PoolWorker self;
    for (;;) {
        const PoolTask task = _pool.Next(self);
        switch (task.kind) {
        case PoolTask::Kind::Poll:
            tPolling = true;
            ClientIO::Instance().Poll(-1);
            tPolling = false;
            break;
        case PoolTask::Kind::Deliver:
            _pool.Delivered(self, task.strand->RunTurn());
            break;
        case PoolTask::Kind::Wait:
            // The wait's result goes back to the pool, which picks this thread's next task.
            _pool.Woken(self, _spareWait.Wait(task.waitMs));
            break;
        case PoolTask::Kind::End:
            return;
        }
    }
}

} // namespace paramlink
