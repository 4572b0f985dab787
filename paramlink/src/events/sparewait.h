// Where the spare event threads wait: for a wake-up, or for the stuck
// timer, which goes off when a delivering thread may be stuck in a
// listener. Several threads may wait at once; each wake-up and each expiry
// wakes one of them. Nothing here wakes a thread on its own: an idle
// process sleeps.
#ifndef PARAMLINK_SPAREWAIT_H
#define PARAMLINK_SPAREWAIT_H

#include <chrono>

namespace paramlink {

class SpareWait {
public:
    SpareWait();
    SpareWait(const SpareWait&) = delete;
    SpareWait& operator=(const SpareWait&) = delete;

    struct Woken {
        bool wake = false;
        bool stuckTimer = false;
        // Nothing came within the time given.
        bool timedOut = false;
    };
    // Up to timeoutMs, unless it is negative.
    Woken Wait(int timeoutMs);
    // Ends one thread's wait (or the next one's).
    void Wake();
    // The stuck timer goes off once, this long from now (at once when not
    // positive), in place of a setting that has not gone off yet.
    void SetTimer(std::chrono::steady_clock::duration in);
    void UnsetTimer();

private:
    int _epoll = -1;
    int _wake = -1;
    int _timer = -1;
};

} // namespace paramlink

#endif
