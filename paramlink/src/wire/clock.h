// The monotonic clock the library's deadlines and log throttles read: the
// steady clock, unless a test gives another (a thread that wakes late, a
// second gone by) to see what the code then decides.
#ifndef PARAMLINK_CLOCK_H
#define PARAMLINK_CLOCK_H

#include <chrono>
#include <functional>
#include <utility>

namespace paramlink {

class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using Source = std::function<time_point()>;

    Clock() = default;
    explicit Clock(Source source) : _source(std::move(source)) {}

    time_point Now() const { return _source ? _source() : std::chrono::steady_clock::now(); }
    long long NowMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count();
    }

private:
    // Empty: the steady clock, read directly.
    Source _source;
};

} // namespace paramlink

#endif
