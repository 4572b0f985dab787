/*
 * Drives SetBurst. The constructor resolves the parameter's id through the slot and starts the
 * watching clients with this object as listener, whose IntegerChanged appends matching values to
 * _events. _events is touched only under _mutex, shared between IntegerChanged and Run. Run clears
 * the events, makes the sets back to back through the writer, then polls a separately opened
 * reader every 10 ms until the watch ends or its bound passes, and finally finds the last value
 * among the events collected.
 */
#include "setburst.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "toolkitbound.h"

namespace tovik {
namespace test {

namespace {

using Clock = std::chrono::steady_clock;

const int kReadPauseMs = 10;

} // namespace

SetBurst::SetBurst(int slot, int modelNumber, const std::string& parameter)
    : _slot(slot, modelNumber), _id(_slot.Id(parameter)), _clients(_slot, this)
{
}

SetBurst::~SetBurst() = default;

bool SetBurst::Ok() const
{
    // An id of 0 counts as a parameter that was not resolved.
    return _id != eParam_t(0) && _clients.Ok();
}

int SetBurst::IntegerChanged(eParam_t id, int value, timeval)
{
    if (id == _id) {
        std::lock_guard<std::mutex> lock(_mutex);
        _events.push_back(value);
    }
    return 0;
}

int SetBurst::Read() const
{
    Config* reader = _slot.Open();
    int value = -1;
    // A missing reader and a failed read both give -1.
    if (!reader || !reader->GetIntegerValue(_id, value))
        value = -1;
    SlotClient::Release(reader);
    return value;
}

BurstOutcome SetBurst::Run(int first, int count, int watchMs)
{
    // The watch's clock starts at the first question, right after the last
    // acknowledgement.
    Clock::time_point acknowledged;
    bool asked = false;
    // The bound is watchMs plus the toolkit bound, so the watch normally ends first; no minimum of
    // reads is asked.
    return Run(
        first, count,
        [&] {
            if (!asked) {
                acknowledged = Clock::now();
                asked = true;
            }
            return Clock::now() - acknowledged >= std::chrono::milliseconds(watchMs);
        },
        0, watchMs + ToolkitBoundMs());
}

BurstOutcome SetBurst::Run(int first, int count, const std::function<bool()>& enough, int minReads, int waitMs)
{
    BurstOutcome out;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Events from before this run are dropped, so the search below sees only this burst's.
        _events.clear();
    }
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        out.last = first + i;
        ++out.sets;
        // A refused set still counts and still moves out.last.
        if (!_clients.Writer()->SetIntegerValue(_id, out.last))
            ++out.refused;
    }
    const Clock::time_point acknowledged = Clock::now();
    out.burstSeconds = std::chrono::duration<double>(acknowledged - start).count();

    // A fresh reader, again and again, until the watch is over.
    Config* reader = _slot.Open();
    for (;;) {
        // enough() is asked only once minReads reads were made; with minReads 0 and enough()
        // already true, no read happens.
        if (out.reads >= minReads && enough()) {
            out.watched = true;
            break;
        }
        // The bound counts from the last acknowledgement, not from the first set.
        if (Clock::now() - acknowledged >= std::chrono::milliseconds(waitMs))
            break;
        int value = -1;
        if (!reader || !reader->GetIntegerValue(_id, value))
            value = -1;
        ++out.reads;
        // A failed read, -1, counts as stale too.
        if (value != out.last)
            out.staleReads.push_back(value);
        std::this_thread::sleep_for(std::chrono::milliseconds(kReadPauseMs));
    }
    SlotClient::Release(reader);

    std::lock_guard<std::mutex> lock(_mutex);
    // The first event carrying the last value is taken: events 1298, 1299, 1298 with last 1299
    // leave eventsAfterLast as 1298.
    const auto at = std::find(_events.begin(), _events.end(), out.last);
    out.lastEventSeen = at != _events.end();
    if (out.lastEventSeen)
        out.eventsAfterLast.assign(at + 1, _events.end());
    return out;
}

} // namespace test
} // namespace tovik
