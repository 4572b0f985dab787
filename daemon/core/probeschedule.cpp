/*
 * Keeps one entry per port in a hash, holding a failure count, a due time, a settled flag and the
 * history the verdict reads. Failed counts another failure and sets the due time after a pause
 * that doubles from 2 s up to 30 s. Lost and LeftOut call Failed and then mark the history.
 * Settled clears the count and due time and makes the port not due until KeepOnly drops it.
 * NextDueIn gives the caller's timer the wait until the earliest failed port is due.
 */
#include "probeschedule.h"

#include <algorithm>

// Doubling stops at the cap, so large counts cannot overflow. For example, 3 failures give 8000
// ms, and 5 give 32000, which is capped to 30000.
qint64 ProbeSchedule::PauseAfter(int failures)
{
    qint64 pause = kFirstPauseMs;
    for (int i = 1; i < failures && pause < kLongestPauseMs; ++i)
        pause *= 2;
    return std::min(pause, kLongestPauseMs);
}

bool ProbeSchedule::IsDue(const QString& port, qint64 now) const
{
    const auto it = _ports.constFind(port);
    if (it == _ports.constEnd())
        return true;
    return !it->settled && now >= it->dueAt;
}

qint64 ProbeSchedule::Failed(const QString& port, qint64 now)
{
    Entry& entry = _ports[port];
    // A port identified earlier starts counting its failures from zero again.
    if (entry.settled) {
        entry.failures = 0;
        entry.settled = false;
    }
    entry.history.leftOut = false;
    // Counting stops where the pause stops growing.
    entry.failures = std::min(entry.failures + 1, 64);
    const qint64 pause = PauseAfter(entry.failures);
    entry.dueAt = now + pause;
    return pause;
}

qint64 ProbeSchedule::Lost(const QString& port, int result, qint64 now)
{
    const qint64 pause = Failed(port, now);
    _ports[port].history.lostDegraded = result != 0;
    return pause;
}

qint64 ProbeSchedule::LeftOut(const QString& port, qint64 now)
{
    const qint64 pause = Failed(port, now);
    _ports[port].history.leftOut = true;
    return pause;
}

int ProbeSchedule::Settled(const QString& port)
{
    Entry& entry = _ports[port];
    const int failures = entry.settled ? 0 : entry.failures;
    entry.failures = 0;
    entry.dueAt = 0;
    entry.settled = true;
    entry.history.lostDegraded = false;
    entry.history.leftOut = false;
    return failures;
}

void ProbeSchedule::Answered(const QString& port, int result)
{
    ProbeVerdict::PortHistory& history = _ports[port].history;
    history.answered = true;
    history.lastResult = result;
}

ProbeVerdict::PortHistory ProbeSchedule::HistoryOf(const QString& port) const
{
    const auto it = _ports.constFind(port);
    return it == _ports.constEnd() ? ProbeVerdict::PortHistory() : it->history;
}

int ProbeSchedule::Failures(const QString& port) const
{
    const auto it = _ports.constFind(port);
    return it == _ports.constEnd() || it->settled ? 0 : it->failures;
}

void ProbeSchedule::KeepOnly(const QStringList& kept)
{
    for (auto it = _ports.begin(); it != _ports.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = _ports.erase(it);
    }
}

void ProbeSchedule::ForgetHistories()
{
    for (Entry& entry : _ports)
        entry.history = ProbeVerdict::PortHistory();
}

qint64 ProbeSchedule::NextDueIn(qint64 now) const
{
    qint64 next = -1;
    for (const Entry& entry : _ports) {
        // Settled ports, and ports with no failure (such as ones only marked Answered), leave the
        // timer alone.
        if (entry.settled || entry.failures == 0)
            continue;
        // A port already overdue counts as 0, so the timer fires at once.
        const qint64 in = std::max<qint64>(entry.dueAt - now, 0);
        if (next < 0 || in < next)
            next = in;
    }
    return next;
}
