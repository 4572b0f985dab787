// Whether the daemon stops: the one way the core asks it. From the stop
// signal on (StopSignals, any thread), or from a stop that began without
// one (Begin); every copy of a view shares what it sees. Tests hand a view
// with their own answer.
#ifndef PORTVANE_STOPVIEW_H
#define PORTVANE_STOPVIEW_H

#include <atomic>
#include <functional>
#include <memory>

class StopView {
public:
    // The process's stop signal.
    StopView();
    // A signal of the caller's (tests).
    explicit StopView(std::function<bool()> signalled);

    bool Stopping() const { return _begun->load() || _signalled(); }
    // The stop begins now, signal or none; true the first time.
    bool Begin() { return !_begun->exchange(true); }

private:
    std::function<bool()> _signalled;
    std::shared_ptr<std::atomic<bool>> _begun;
};

#endif
