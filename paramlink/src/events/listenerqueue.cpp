/*
 * Moves one config's changes from writers to its listeners. Push and PushAll add changes to the
 * QueueBook under _mutex and hand the queue to EventDispatcher only when the book says it was not
 * yet scheduled. The dispatcher then calls RunTurn, which takes up to kTurn changes under the
 * lock, delivers them through the hub without it, and reports the turn done under it again.
 * WaitHeard waits on _fenced for the settled count to reach the pushed count it saw at its call,
 * and RunTurn and Stop notify only while _fences shows a waiter.
 */
#include "events/listenerqueue.h"

#include <chrono>

#include "events/eventdispatcher.h"
#include "wire/netutil.h"

namespace paramlink {

std::shared_ptr<ListenerQueue> ListenerQueue::Start(std::shared_ptr<ListenerHub> hub, std::string what,
                                                    size_t maxEvents, size_t maxBytes)
{
    // Built with new because the constructor is private, which make_shared cannot reach; the
    // shared_ptr is needed for shared_from_this in schedule.
    return std::shared_ptr<ListenerQueue>(new ListenerQueue(std::move(hub), std::move(what), maxEvents, maxBytes));
}

ListenerQueue::ListenerQueue(std::shared_ptr<ListenerHub> hub, std::string what, size_t maxEvents, size_t maxBytes)
    : _hub(std::move(hub)), _what(std::move(what)), _book(maxEvents, maxBytes)
{
}

// shared_from_this needs the queue to be owned by a shared_ptr, which Start provides.
void ListenerQueue::schedule() { EventDispatcher::Instance().Schedule(shared_from_this()); }

std::uint64_t ListenerQueue::Push(OwnedChange change)
{
    bool wake;
    std::uint64_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Add returns true only for the change that finds the strand unscheduled, so many pushers
        // schedule it once.
        wake = _book.Add(std::move(change), &dropped);
    }
    // The dispatcher is called after the lock is released.
    if (wake)
        schedule();
    return dropped;
}

void ListenerQueue::PushAll(std::vector<OwnedChange>& changes)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (OwnedChange& change : changes)
            wake = _book.Add(std::move(change)) || wake;
    }
    changes.clear();
    if (wake)
        schedule();
}

bool ListenerQueue::RunTurn()
{
    size_t dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Only taking the turn holds the lock, so pushers never wait for a listener.
        dropped = _book.TakeTurn(_turn, kTurn);
    }
    if (dropped)
        Log(_what + ": a listener fell behind; " + std::to_string(dropped) + " oldest event" +
            (dropped == 1 ? "" : "s") + " dropped");
    _hub->Deliver(_turn.data(), _turn.size());
    std::lock_guard<std::mutex> lock(_mutex);
    // Counts the turn as settled; when nothing waits the scheduled mark is cleared, and a later
    // push schedules the strand again.
    const bool more = _book.TurnDone(_turn.size());
    if (_fences)
        _fenced.notify_all();
    _turn.clear();
    return more;
}

void ListenerQueue::Stop()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _book.Stop();
    if (_fences)
        _fenced.notify_all();
}

bool ListenerQueue::WaitHeard(std::chrono::milliseconds within, size_t* unheard)
{
    std::unique_lock<std::mutex> lock(_mutex);
    const std::uint64_t target = _book.Pushed();
    ++_fences;
    // Dropped and cleared changes count as settled too; with 10 pushed and 7 settled, the wait
    // ends once 3 more settle.
    const bool done = _fenced.wait_for(lock, within, [&] { return _book.Settled() >= target; });
    --_fences;
    // Filled in whether the wait succeeded or timed out.
    if (unheard)
        *unheard = _book.Unheard(target);
    return done;
}

} // namespace paramlink
