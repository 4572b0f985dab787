/*
 * Keeps a listener queue's counts. _pushed grows with each change added and _settled with each
 * change delivered, dropped or cleared, so a fence can wait for settled to reach an earlier pushed
 * count. _bytes tracks the waiting changes' value bytes plus a fixed per-change cost, and Add
 * trims the oldest changes past either bound.
 */
#include "events/queuebook.h"

#include <algorithm>

namespace paramlink {

// A maxEvents of zero becomes 1.
QueueBook::QueueBook(size_t maxEvents, size_t maxBytes) : _maxEvents(maxEvents ? maxEvents : 1), _maxBytes(maxBytes) {}

bool QueueBook::Add(OwnedChange&& change, std::uint64_t* dropped)
{
    if (_stop)
        return false;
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
        // A dropped change settles at once, so fences do not wait for it.
        ++_settled;
    }
    if (_scheduled)
        return false;
    _scheduled = true;
    return true;
}

size_t QueueBook::TakeTurn(std::vector<OwnedChange>& turn, size_t most)
{
    // The drop count is reported once and then reset.
    const size_t dropped = _dropped;
    _dropped = 0;
    turn.clear();
    while (!_queue.empty() && turn.size() < most) {
        _bytes -= cost(_queue.front());
        turn.push_back(std::move(_queue.front()));
        _queue.pop_front();
    }
    return dropped;
}

bool QueueBook::TurnDone(size_t delivered)
{
    _settled += delivered;
    if (_stop || _queue.empty()) {
        _scheduled = false;
        return false;
    }
    return true;
}

void QueueBook::Stop()
{
    _stop = true;
    _settled += _queue.size();
    _queue.clear();
    _bytes = 0;
}

size_t QueueBook::Unheard(std::uint64_t target) const
{
    // The queue holds the newest changes pushed, in order: those before
    // the target come first.
    const std::uint64_t first = _pushed - _queue.size();
    // With 10 pushed and 4 waiting, first is 6; a target of 8 counts the 2 oldest waiting, and a
    // target of 5 counts none.
    const size_t before = target > first ? size_t(std::min<std::uint64_t>(target - first, _queue.size())) : 0;
    return size_t(std::count_if(_queue.begin(), _queue.begin() + std::ptrdiff_t(before),
                                [](const OwnedChange& c) { return !c.own; }));
}

} // namespace paramlink
