/*
 * Matches replies to waiters by a linear scan of the waiter pointers; a waiter is filled and
 * marked done under the link's mutex before it is woken.
 */
#include "client/replywaiters.h"

#include <algorithm>

#include "client/valuecache.h"

namespace paramlink {

void ReplyWaiters::Remove(Waiter* waiter) { _waiters.erase(std::find(_waiters.begin(), _waiters.end(), waiter)); }

void ReplyWaiters::Answer(const wire::Message& msg, std::vector<wire::ListedParam>& listing, ValueCache& cache)
{
    for (Waiter* w : _waiters) {
        // Skips waiters of other tags and ones already done; the first match takes the reply and
        // the scan ends.
        if (w->tag != msg.tag || w->done.load(std::memory_order_relaxed))
            continue;
        Reply& reply = *w->reply;
        reply.status = msg.status;
        reply.hasValue = msg.hasValue;
        // Swaps, so the entries move into the reply without a copy.
        reply.listing.swap(listing);
        if (msg.hasValue) {
            reply.value.Assign(msg.kind, msg.intValue, msg.bytes, msg.length);
            if (w->cacheParam)
                cache.Put(*w->cacheParam, reply.value);
        } else if (msg.status == wire::kRefused && msg.length) {
            reply.reason.assign(msg.bytes, msg.length);
        }
        w->answered = true;
        w->done.store(true, std::memory_order_release);
        w->wake.notify_one();
        return;
    }
}

void ReplyWaiters::FailAll()
{
    // Marks every waiter done without touching answered, so one not yet answered returns
    // unanswered, and wakes it.
    for (Waiter* w : _waiters) {
        w->done.store(true, std::memory_order_release);
        w->wake.notify_one();
    }
}

bool ReplyWaiters::WakeNext()
{
    for (Waiter* w : _waiters)
        if (!w->done.load(std::memory_order_relaxed)) {
            w->wake.notify_one();
            return true;
        }
    return false;
}

} // namespace paramlink
