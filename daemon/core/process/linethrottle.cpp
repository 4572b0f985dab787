/*
 * Tracks when a line was last said and how many were held since. Open passes before the first line
 * or once a full period has gone by. Said resets and reports the held count. Example: Offers at 0,
 * 300 and 600 ms say the first and hold two, then Release at 1000 says one with unsaid 1.
 */
#include "linethrottle.h"

bool LineThrottle::Open(qint64 nowMs) const
{
    return !_saidAny || nowMs - _lastSaidMs >= kPeriodMs;
}

void LineThrottle::Said(qint64 nowMs, int& unsaid)
{
    _saidAny = true;
    _lastSaidMs = nowMs;
    unsaid = _held;
    _held = 0;
}

bool LineThrottle::Offer(qint64 nowMs, int& unsaid)
{
    unsaid = 0;
    if (!Open(nowMs)) {
        ++_held;
        return false;
    }
    Said(nowMs, unsaid);
    return true;
}

qint64 LineThrottle::HeldForMs(qint64 nowMs) const
{
    if (_held == 0)
        return -1;
    return Open(nowMs) ? 0 : _lastSaidMs + kPeriodMs - nowMs;
}

bool LineThrottle::Release(qint64 nowMs, int& unsaid)
{
    unsaid = 0;
    return Open(nowMs) && Flush(nowMs, unsaid);
}

bool LineThrottle::Flush(qint64 nowMs, int& unsaid)
{
    unsaid = 0;
    if (_held == 0)
        return false;
    // The line that goes out is the last one held.
    --_held;
    Said(nowMs, unsaid);
    return true;
}
