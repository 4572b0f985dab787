/*
 * Keeps one entry per port key, holding its node, failure streak, due time and the states that
 * keep it from being probed. Meet and Unplugged replace an entry whole when the node differs or
 * went away, so history and pause start over. Failures go through Fail, which sets the next due
 * time from the streak; Taken, Identified and WaitsForBox settle the port so IsDue and NextDueIn
 * skip it until a failure, BoxChanged or a new node unsettles it. Calls that write through
 * operator[] create a default entry for a port not met yet.
 */
#include "probeschedule.h"

#include <algorithm>

using ProbeVerdict::Loss;

qint64 ProbeSchedule::PauseAfter(int failures)
{
    // Doubles from 2000 ms per further failure and stops once 30000 is reached, so the streak
    // cannot overflow it: 1 gives 2000, 4 gives 16000, 5 gives 32000, clipped to 30000.
    qint64 pause = kFirstPauseMs;
    for (int i = 1; i < failures && pause < kLongestPauseMs; ++i)
        pause *= 2;
    return std::min(pause, kLongestPauseMs);
}

void ProbeSchedule::Meet(const QString& port, const PortNode& node)
{
    auto it = _ports.find(port);
    // Same node: only the unplugged mark clears, and failures, pause and history stay; any other
    // node, or an unknown port, gets a fresh entry.
    if (it != _ports.end() && it->node == node) {
        it->anew = false;
        return;
    }
    Entry fresh;
    fresh.node = node;
    _ports.insert(port, fresh);
}

void ProbeSchedule::OpenedOn(const QString& port, const PortNode& node)
{
    auto it = _ports.find(port);
    if (it != _ports.end())
        it->node = node;
}

QStringList ProbeSchedule::UnpluggedPorts() const
{
    QStringList ports;
    for (auto it = _ports.constBegin(); it != _ports.constEnd(); ++it)
        if (it->anew)
            ports.append(it.key());
    return ports;
}

bool ProbeSchedule::Moved(const QString& port, const PortNode& node) const
{
    const auto it = _ports.constFind(port);
    return it != _ports.constEnd() && it->node != node;
}

void ProbeSchedule::Unplugged(const QString& port, const PortNode& node)
{
    Entry fresh;
    fresh.node = node;
    // The fresh entry has dueAt 0, so IsDue holds at once, and the anew mark makes NextDueIn
    // report 0.
    fresh.anew = true;
    _ports.insert(port, fresh);
}

bool ProbeSchedule::IsDue(const QString& port, qint64 now) const
{
    const auto it = _ports.constFind(port);
    if (it == _ports.constEnd())
        return true;
    // A settled port is never due, whatever dueAt says.
    return !it->settled && now >= it->dueAt;
}

ProbeSchedule::Step ProbeSchedule::Fail(Entry& entry, Failure failure, qint64 now)
{
    Step step;
    // NotOpened never sends a port out; wentOut is true only for the failure that first marks it
    // out.
    if (failure != Failure::NotOpened) {
        step.wentOut = !entry.history.out;
        entry.history.out = true;
    }
    entry.settled = false;
    entry.withoutWrapper = false;
    entry.waitsForBox = false;
    // A converter that ran had nothing wrong with it until then, and one
    // that answers busy, slowly or late is there; counting stops where the
    // pause stops growing.
    const bool growing = failure != Failure::LostAfterRun && !Answering(failure);
    // The streak grows only on a repeat of the same growing kind: NoAnswer three times gives 1, 2,
    // 3 (2000, 4000, 8000 ms); one Busy then resets it to 1, and Busy again stays at 1.
    const bool again = entry.failures > 0 && failure == entry.lastFailure && growing;
    entry.failures = again ? std::min(entry.failures + 1, 64) : 1;
    entry.lastFailure = failure;
    step.pause = PauseAfter(entry.failures);
    entry.dueAt = now + step.pause;
    return step;
}

ProbeSchedule::Step ProbeSchedule::Failed(const QString& port, Failure failure, qint64 now)
{
    Entry& entry = _ports[port];
    const Step step = Fail(entry, failure, now);
    // Only failures after the one that sent the port out add to its count of probes left out.
    if (!step.wentOut && entry.history.out)
        ++entry.history.probesLeftOut;
    return step;
}

void ProbeSchedule::TriedEarly(const QString& port)
{
    Entry& entry = _ports[port];
    // Counts only while the port is out; streak, pause and due time stay as they are.
    if (entry.history.out)
        ++entry.history.probesLeftOut;
}

void ProbeSchedule::Taken(const QString& port, int result)
{
    Entry& entry = _ports[port];
    entry.settled = true;
    entry.withoutWrapper = false;
    entry.dueAt = 0;
    entry.waitsForBox = false;
    entry.takenWith = result;
    // Clearing the history ends the port's out state, while failures and lastFailure stay for the
    // streak after a later loss.
    entry.history = ProbeVerdict::PortHistory();
}

ProbeSchedule::Step ProbeSchedule::Lost(const QString& port, bool ran, qint64 now, Failure how)
{
    Entry& entry = _ports[port];
    entry.history.loss = ran ? Loss::AfterRun : Loss::BeforeRun;
    entry.history.lostResult = entry.takenWith;
    // A busy, slow or late ending wins over the ran or not-ran kind, so its pause stays at the
    // first one.
    return Fail(entry, Answering(how) ? how : ran ? Failure::LostAfterRun : Failure::LostBeforeRun, now);
}

ProbeSchedule::Step ProbeSchedule::LostWhileTaken(const QString& port, int result, qint64 now, Failure how)
{
    Entry& entry = _ports[port];
    entry.takenWith = result;
    entry.history.loss = Loss::BeforeRun;
    entry.history.lostResult = result;
    const Step step = Fail(entry, Answering(how) ? how : Failure::LostBeforeRun, now);
    // A port already out counts this as one more probe left out; one that goes out now does not.
    if (!step.wentOut)
        ++entry.history.probesLeftOut;
    return step;
}

ProbeSchedule::Failure ProbeSchedule::LastFailure(const QString& port) const
{
    const auto it = _ports.constFind(port);
    // A streak of zero, as after Identified, reads as NotOpened though lastFailure keeps its old
    // kind.
    return it == _ports.constEnd() || it->failures == 0 ? Failure::NotOpened : it->lastFailure;
}

bool ProbeSchedule::Identified(const QString& port)
{
    Entry& entry = _ports[port];
    const bool already = entry.withoutWrapper;
    entry.failures = 0;
    entry.dueAt = 0;
    entry.settled = true;
    entry.withoutWrapper = true;
    entry.waitsForBox = false;
    entry.history = ProbeVerdict::PortHistory();
    // True only when the port was not already identified without a wrapper.
    return !already;
}

bool ProbeSchedule::WaitsForBox(const QString& port, quint64 boxState)
{
    Entry& entry = _ports[port];
    // Unlike Identified, failures and history stay; true again for another state, as waiting at 5
    // and then at 7.
    const bool already = entry.waitsForBox && entry.boxState == boxState;
    entry.settled = true;
    entry.withoutWrapper = false;
    entry.dueAt = 0;
    entry.waitsForBox = true;
    entry.boxState = boxState;
    return !already;
}

void ProbeSchedule::BoxChanged(quint64 boxState)
{
    for (Entry& entry : _ports) {
        // Ports waiting for the same state keep waiting; the others become due now with their
        // streak untouched.
        if (!entry.waitsForBox || entry.boxState == boxState)
            continue;
        entry.waitsForBox = false;
        entry.settled = false;
        entry.dueAt = 0;
    }
}

bool ProbeSchedule::AnyWaitsForBox() const
{
    for (const Entry& entry : _ports)
        if (entry.waitsForBox)
            return true;
    return false;
}

bool ProbeSchedule::LeftAlone(const QString& port) const
{
    const auto it = _ports.constFind(port);
    return it != _ports.constEnd() && (it->withoutWrapper || it->waitsForBox);
}

int ProbeSchedule::Failures(const QString& port) const
{
    const auto it = _ports.constFind(port);
    return it == _ports.constEnd() ? 0 : it->failures;
}

ProbeVerdict::PortHistory ProbeSchedule::HistoryOf(const QString& port) const
{
    const auto it = _ports.constFind(port);
    return it == _ports.constEnd() ? ProbeVerdict::PortHistory() : it->history;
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

qint64 ProbeSchedule::NextDueIn(qint64 now, const QSet<QString>& busy) const
{
    qint64 next = -1;
    for (auto it = _ports.constBegin(); it != _ports.constEnd(); ++it) {
        const Entry& entry = it.value();
        // Skipped: settled ports, ports with no failures unless unplugged, and busy ones.
        if (entry.settled || (entry.failures == 0 && !entry.anew) || busy.contains(it.key()))
            continue;
        // Overdue ports clamp to 0: dueAt 5000 at now 3000 gives 2000.
        const qint64 in = std::max<qint64>(entry.dueAt - now, 0);
        if (next < 0 || in < next)
            next = in;
    }
    return next;
}
