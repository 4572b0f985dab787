/*
 * Keeps each living guard's deadline in a small vector under the mutex, and after every Join and
 * Leave puts the minimum into an atomic, so Earliest reads it without locking.
 */
#include "client/livedeadlines.h"

#include <algorithm>

namespace paramlink {

std::uint64_t LiveDeadlines::Join(Clock::rep deadline)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Skips 0 when the counter wraps, so 0 is never a guard's number.
    if (++_lastGuard == 0)
        ++_lastGuard;
    _living.emplace_back(_lastGuard, deadline);
    updateEarliestLocked();
    return _lastGuard;
}

void LiveDeadlines::Leave(std::uint64_t guard)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _living.erase(std::remove_if(_living.begin(), _living.end(),
                                 [guard](const std::pair<std::uint64_t, Clock::rep>& g) { return g.first == guard; }),
                  _living.end());
    updateEarliestLocked();
}

void LiveDeadlines::updateEarliestLocked()
{
    Clock::rep earliest = kNone;
    for (const auto& g : _living)
        earliest = std::min(earliest, g.second);
    _earliest.store(earliest, std::memory_order_release);
}

} // namespace paramlink
