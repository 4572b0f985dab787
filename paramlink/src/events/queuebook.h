// A listener queue's bookkeeping without its lock, its listeners and the
// pool: the changes that wait, what was dropped, whether the strand is
// scheduled, and the counts a fence compares. ListenerQueue runs each step
// under its lock; a test drives them with the pool's steps, in any order.
//
// The hand-over: the strand is scheduled from the change that finds it
// unscheduled until a turn ends with nothing waiting (or the queue
// stopped); such a turn clears the mark and says so, and its thread then
// reports the turn over to the pool. A change between the two schedules
// the strand again: the pool lists it when the turn is reported over.
#ifndef PARAMLINK_QUEUEBOOK_H
#define PARAMLINK_QUEUEBOOK_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "values/storedvalue.h"

namespace paramlink {

class QueueBook {
public:
    // At least one change is kept, whatever the bounds.
    QueueBook(size_t maxEvents, size_t maxBytes);

    // Queues one change, dropping the oldest past the bounds (dropped, when
    // given, then takes the number of the newest dropped); true when the
    // strand is to be scheduled: it was not. Nothing once stopped.
    bool Add(OwnedChange&& change, std::uint64_t* dropped = nullptr);
    // Takes up to most changes, oldest first, into turn; returns how many
    // were dropped since the last turn.
    size_t TakeTurn(std::vector<OwnedChange>& turn, size_t most);
    // The turn's changes were delivered: true when more wait (the strand
    // stays scheduled), false when the mark is cleared.
    bool TurnDone(size_t delivered);
    // Clears what waits; nothing is queued from then on.
    void Stop();

    bool Stopped() const { return _stop; }
    bool Scheduled() const { return _scheduled; }
    size_t Waiting() const { return _queue.size(); }
    // Changes ever pushed, and those of them delivered, dropped or cleared.
    std::uint64_t Pushed() const { return _pushed; }
    std::uint64_t Settled() const { return _settled; }
    // Of the changes pushed before the count was target (Pushed()), those
    // that wait still and were not made through the config itself.
    size_t Unheard(std::uint64_t target) const;

private:
    static size_t cost(const OwnedChange& change) { return change.bytes.size() + sizeof(OwnedChange); }

    size_t _maxEvents;
    size_t _maxBytes;
    std::deque<OwnedChange> _queue;
    size_t _bytes = 0;
    size_t _dropped = 0;
    bool _stop = false;
    bool _scheduled = false;
    std::uint64_t _pushed = 0;
    std::uint64_t _settled = 0;
};

} // namespace paramlink

#endif
