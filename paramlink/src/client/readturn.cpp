/*
 * Turn state is kept under the link's mutex; Give wakes those blocked in WaitFree or WaitFreeUntil
 * on the shared condition variable.
 */
#include "client/readturn.h"

#include <algorithm>
#include <thread>

namespace paramlink {

void ReadTurn::Take(std::uint64_t generation, std::uint64_t connection)
{
    _busy = true;
    _again = false;
    _generation = generation;
    _connection = connection;
}

ReadTurn::Arrival ReadTurn::Arrive(Reader reader)
{
    if (!_busy)
        return Arrival::Read;
    _again = true;
    return reader == Reader::Watch ? Arrival::Leave : Arrival::Wait;
}

bool ReadTurn::ReadAgain(Received last)
{
    if (last != Received::Idle || !_again)
        return false;
    _again = false;
    return true;
}

void ReadTurn::Give()
{
    _busy = false;
    _free.notify_all();
}

void ReadTurn::WaitFree(std::unique_lock<std::mutex>& lock)
{
    _free.wait(lock, [this] { return !_busy; });
}

bool ReadTurn::WaitFreeUntil(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline)
{
    return _free.wait_until(lock, deadline, [this] { return !_busy; });
}

int ReadTurn::SpinUs() const
{
    // On few cores the spinner would hold up the server it waits for.
    static const bool room = std::thread::hardware_concurrency() >= 4;
    // Spins 50 us only with at least four cores and while the average reply time is no more than
    // 50 us; otherwise 0.
    return room && _replyUs <= kSpinUs ? int(kSpinUs) : 0;
}

// Weights the old average 7 to 1, with a sample capped at 10000 us: from 40, an 80 us reply gives
// (280+80)/8 = 45.
void ReadTurn::Replied(long long us) { _replyUs = (7 * _replyUs + std::min(us, 10000LL)) / 8; }

} // namespace paramlink
