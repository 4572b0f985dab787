#include "events/listenerqueue.h"

#include <algorithm>
#include <chrono>

#include "events/eventdispatcher.h"
#include "wire/netutil.h"

namespace paramlink {

std::shared_ptr<ListenerQueue> ListenerQueue::Start(std::shared_ptr<ListenerHub> hub, std::string what,
                                                    size_t maxEvents, size_t maxBytes)
{
    return std::shared_ptr<ListenerQueue>(new ListenerQueue(std::move(hub), std::move(what), maxEvents, maxBytes));
}

ListenerQueue::ListenerQueue(std::shared_ptr<ListenerHub> hub, std::string what, size_t maxEvents, size_t maxBytes)
    : _hub(std::move(hub)),
      _what(std::move(what)),
      _maxEvents(maxEvents ? maxEvents : 1),
      _maxBytes(maxBytes)
{
}

bool ListenerQueue::addLocked(OwnedChange&& change, std::uint64_t* dropped)
{
    _bytes += cost(change);
    _queue.push_back(std::move(change));
    ++_pushed;
    // The newest change is always kept.
    while (_queue.size() > 1 && (_queue.size() > _maxEvents || _bytes > _maxBytes)) {
        _bytes -= cost(_queue.front());
        if (dropped)
            *dropped = _queue.front().number;
        _queue.pop_front();
        ++_dropped;
        ++_settled;
    }
    if (_scheduled)
        return false;
    _scheduled = true;
    return true;
}

void ListenerQueue::schedule() { EventDispatcher::Instance().Schedule(shared_from_this()); }

std::uint64_t ListenerQueue::Push(OwnedChange change)
{
    bool wake;
    std::uint64_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stop)
            return 0;
        wake = addLocked(std::move(change), &dropped);
    }
    if (wake)
        schedule();
    return dropped;
}

void ListenerQueue::PushAll(std::vector<OwnedChange>& changes)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_stop)
            for (OwnedChange& change : changes)
                wake = addLocked(std::move(change)) || wake;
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
        dropped = _dropped;
        _dropped = 0;
        _turn.clear();
        while (!_queue.empty() && _turn.size() < kTurn) {
            _bytes -= cost(_queue.front());
            _turn.push_back(std::move(_queue.front()));
            _queue.pop_front();
        }
    }
    if (dropped)
        Log(_what + ": a listener fell behind; " + std::to_string(dropped) + " oldest event" +
            (dropped == 1 ? "" : "s") + " dropped");
    _hub->Deliver(_turn.data(), _turn.size());
    std::lock_guard<std::mutex> lock(_mutex);
    _settled += _turn.size();
    if (_fences)
        _fenced.notify_all();
    _turn.clear();
    if (_stop || _queue.empty()) {
        _scheduled = false;
        return false;
    }
    return true;
}

void ListenerQueue::Stop()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _stop = true;
    _settled += _queue.size();
    _queue.clear();
    _bytes = 0;
    if (_fences)
        _fenced.notify_all();
}

bool ListenerQueue::WaitHeard(std::chrono::milliseconds within, size_t* unheard)
{
    std::unique_lock<std::mutex> lock(_mutex);
    const std::uint64_t target = _pushed;
    ++_fences;
    const bool done = _fenced.wait_for(lock, within, [&] { return _settled >= target; });
    --_fences;
    if (unheard) {
        // The queue holds the newest changes pushed, in order: those before
        // the call come first.
        const std::uint64_t first = _pushed - _queue.size();
        const size_t before = target > first ? size_t(target - first) : 0;
        *unheard = size_t(std::count_if(_queue.begin(), _queue.begin() + std::min(before, _queue.size()),
                                        [](const OwnedChange& c) { return !c.own; }));
    }
    return done;
}

} // namespace paramlink
