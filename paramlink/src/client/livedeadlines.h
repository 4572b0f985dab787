// The deadlines of the ReplyDeadline guards living on one link: each joins
// as its guard is made and leaves as it ends, in any order, and the
// earliest of those living holds (a later one never lifts an earlier one).
// Deadlines are counts of a Clock's ticks.
//
// Threads: any; Earliest takes no lock.
#ifndef PARAMLINK_LIVEDEADLINES_H
#define PARAMLINK_LIVEDEADLINES_H

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "wire/clock.h"

namespace paramlink {

class LiveDeadlines {
public:
    static constexpr Clock::rep kNone = std::numeric_limits<Clock::rep>::max();

    // A guard's deadline joins; the guard's number for Leave (never 0).
    std::uint64_t Join(Clock::rep deadline);
    // The guard of that number ends; a number not living changes nothing.
    void Leave(std::uint64_t guard);
    // The earliest deadline living; kNone when none lives.
    Clock::rep Earliest() const { return _earliest.load(std::memory_order_acquire); }

private:
    // With _mutex held.
    void updateEarliestLocked();

    std::mutex _mutex;
    std::uint64_t _lastGuard = 0;
    // (guard, deadline); a few at most.
    std::vector<std::pair<std::uint64_t, Clock::rep>> _living;
    std::atomic<Clock::rep> _earliest{kNone};
};

} // namespace paramlink

#endif
