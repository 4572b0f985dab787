// Two clocks, one per meaning, which the compiler keeps apart:
// - std::chrono::steady_clock times what really passes: how long a thread
//   sleeps, waits for a condition or a socket, or when a kernel timer goes
//   off. It is read where it is used.
// - Clock (here) is what the library's deadlines, a turn's age and a log
//   throttle's seconds are read on: the steady clock, unless a test gives
//   another (a thread that wakes late, a second gone by) to see what the
//   code then decides. Its time_point is a type of its own, so a time read
//   on it is never handed to a wait on the steady clock nor compared with a
//   steady time: what is left until it (a duration) is what a wait takes.
#ifndef PARAMLINK_CLOCK_H
#define PARAMLINK_CLOCK_H

#include <chrono>
#include <functional>
#include <utility>

namespace paramlink {

class Clock {
public:
    using duration = std::chrono::steady_clock::duration;
    using rep = duration::rep;
    using period = duration::period;
    // No static now(): a wait_until given one of these does not build.
    using time_point = std::chrono::time_point<Clock, duration>;
    using Source = std::function<time_point()>;

    Clock() = default;
    explicit Clock(Source source) : _source(std::move(source)) {}

    time_point Now() const
    {
        return _source ? _source() : time_point(std::chrono::steady_clock::now().time_since_epoch());
    }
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
