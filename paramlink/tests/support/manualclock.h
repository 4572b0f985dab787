// A clock that stands still until a test moves it, for the library's
// throttles and deadlines (paramlink::Clock).
#ifndef STORE_MANUALCLOCK_H
#define STORE_MANUALCLOCK_H

#include <atomic>
#include <chrono>

#include "wire/clock.h"

namespace storetest {

class ManualClock {
public:
    // Starts well past the clock's epoch, as the steady clock does.
    ManualClock() : _ms(1000000) {}

    void Advance(long long ms) { _ms += ms; }
    // A paramlink::Clock reading this one (which must outlive it).
    paramlink::Clock Clock()
    {
        return paramlink::Clock([this] {
            const paramlink::Clock::time_point now(std::chrono::milliseconds(_ms.load()));
            ++_looks;
            return now;
        });
    }
    // The readings so far: once two more have been taken than before an
    // Advance, the reader has seen the time moved (one reader at a time).
    int Looks() const { return _looks.load(); }

private:
    std::atomic<long long> _ms;
    std::atomic<int> _looks{0};
};

} // namespace storetest

#endif
