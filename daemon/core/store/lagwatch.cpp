/*
 * Combines the oldest handed-over set with the backlog's oldest and turns its age into a single
 * Behind and a single CaughtUp per stretch of lag.
 */
#include "lagwatch.h"

#include <algorithm>

void LagWatch::HandedOver(qint64 sinceMs)
{
    if (sinceMs >= 0 && (_handedSince < 0 || sinceMs < _handedSince))
        _handedSince = sinceMs;
}

void LagWatch::Settled()
{
    _handedSince = -1;
}

LagWatch::Say LagWatch::Check(qint64 nowMs, qint64 waitingSinceMs)
{
    qint64 oldest = _handedSince;
    if (waitingSinceMs >= 0 && (oldest < 0 || waitingSinceMs < oldest))
        oldest = waitingSinceMs;
    _waiting = oldest >= 0;
    if (!_waiting) {
        _behindMs = 0;
        if (!_behind)
            return Say::Nothing;
        _behind = false;
        return Say::CaughtUp;
    }
    _behindMs = std::max<qint64>(nowMs - oldest, 0);
    if (_behind) {
        _mostMs = std::max(_mostMs, _behindMs);
        return Say::Nothing;
    }
    // With handed since 6500 and waiting since 7000, oldest is 6500; at nowMs 12000 that is 5500
    // ms, past kBehindMs, so Behind is said and _mostMs starts at 5500.
    if (_behindMs < kBehindMs)
        return Say::Nothing;
    _behind = true;
    _mostMs = _behindMs;
    return Say::Behind;
}
