/*
 * Holds a per-thread deadline for requests: LimitRepliesUntil sets it, EndReplyLimit clears it,
 * and ReplyLimit reads it.
 */
#include "wire/replylimit.h"

#include "paramlink/configlink.h"

namespace {

thread_local bool tLimited = false;
thread_local std::chrono::steady_clock::time_point tUntil;

} // namespace

namespace paramlink {

bool ReplyLimit(std::chrono::steady_clock::time_point& until)
{
    // until is written even when no limit is set, so only the return value says whether it counts.
    until = tUntil;
    return tLimited;
}

} // namespace paramlink

void LimitRepliesUntil(std::chrono::steady_clock::time_point until)
{
    tLimited = true;
    tUntil = until;
}

void EndReplyLimit()
{
    tLimited = false;
}
