#include "events/eventpool.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "wire/netutil.h"

namespace paramlink {

void PoolPorts::Broken(const std::string& rule) { Log("the event pool broke its rule: " + rule, journal::kError); }

// The accounting disagrees with itself: going on would deliver a strand
// twice, or one that is gone.
void EventPool::broken(const char* rule) const
{
    _ports.Broken(rule);
    std::abort();
}

EventPool::EventPool(PoolPorts& ports, Clock clock, Limits limits)
    : _ports(ports), _clock(clock), _limits(limits), _atCapLog(1, clock)
{
}

int EventPool::Threads()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _threads;
}

EventPool::Census EventPool::Count()
{
    std::lock_guard<std::mutex> lock(_mutex);
    Census census;
    census.threads = _threads;
    census.spares = _spares;
    census.delivering = int(_delivering.size());
    census.ready = readyLocked();
    census.slowReady = int(_slowReady.size());
    census.pollerWaits = _poller && _pollerWaits;
    census.timerSet = _timerSet;
    census.timerAt = _timerAt;
    census.wakePending = _wakePending;
    census.slowWakeOnItsWay = _slowWakeOnItsWay;
    census.spareWakes = _spareWakes;
    census.timerSettings = _timerSettings;
    census.timerUnsettings = _timerUnsettings;
    census.pollsTaken = _pollsTaken;
    census.slowWakeUps = _slowWakeUps;
    return census;
}

void EventPool::Start()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_threads == 0)
        startThreadLocked();
}

bool EventPool::fresh(const PoolWorker& w, Clock::time_point now) const
{
    return now - w.turnStart < std::chrono::milliseconds(_limits.stuckMs);
}

PoolView EventPool::viewLocked(Clock::time_point now) const
{
    PoolView view;
    view.threads = _threads;
    view.spares = _spares;
    view.maxThreads = _limits.maxThreads;
    view.wakePending = _wakePending;
    view.slowReady = !_slowReady.empty();
    view.pollerWaits = _poller && _pollerWaits;
    view.pollerStuck = _poller && !_pollerWaits && !fresh(*_poller, now);
    for (const PoolWorker* w : _delivering)
        if (fresh(*w, now))
            ++view.fresh;
    return view;
}

void EventPool::Schedule(std::shared_ptr<Strand> strand, bool fromPoller)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Its thread lists it when the turn is over, and looks at once.
    if (strand->place == Strand::Place::Held) {
        strand->again = true;
        return;
    }
    if (strand->place == Strand::Place::Listed)
        return;
    const bool slow = strand->slow;
    pushLocked(std::move(strand));
    const Clock::time_point now = _clock.Now();
    if (slow)
        forSlowStrandLocked(now);
    else if (!fromPoller)
        carryOutLocked(ForOtherThread(viewLocked(now)), now);
}

void EventPool::carryOutLocked(PoolStep step, Clock::time_point now)
{
    switch (step) {
    case PoolStep::LeaveToDeliverer:
        setTimerLocked(now);
        break;
    case PoolStep::WakePoller:
        _wakePending = true;
        _ports.WakePoller();
        break;
    case PoolStep::WakeSpare:
        _wakePending = true;
        _ports.WakeSpare();
        break;
    case PoolStep::StartThread:
        startThreadLocked();
        break;
    case PoolStep::AtCap:
        noteAtCapLocked();
        break;
    default:
        break;
    }
}

void EventPool::forSlowStrandLocked(Clock::time_point now)
{
    const PoolStep step = ForSlowStrand(viewLocked(now));
    if (step == PoolStep::WakeSpare) {
        ++_slowWakeUps;
        _slowWakeOnItsWay = true;
    }
    carryOutLocked(step, now);
}

bool EventPool::stuckDueLocked(Clock::time_point now, Clock::time_point& due) const
{
    const auto stuck = std::chrono::milliseconds(_limits.stuckMs);
    bool any = false;
    const auto need = [&](const PoolWorker& w) {
        // A turn stuck already was looked at by a spare, which did what it
        // could; a thread that comes back starts a fresh turn.
        if (!fresh(w, now))
            return;
        if (!any || w.turnStart + stuck < due)
            due = w.turnStart + stuck;
        any = true;
    };
    // The poller in a turn holds up the sockets.
    if (_poller && !_pollerWaits)
        need(*_poller);
    // Strands wait until every delivering thread is stuck: the newest turn
    // tells when.
    if (anyReadyLocked()) {
        const PoolWorker* newest = nullptr;
        for (const PoolWorker* w : _delivering)
            if (fresh(*w, now) && (!newest || w->turnStart > newest->turnStart))
                newest = w;
        if (newest)
            need(*newest);
    }
    return any;
}

void EventPool::setTimerLocked(Clock::time_point now)
{
    Clock::time_point due;
    if (!stuckDueLocked(now, due))
        return;
    // Set to go off no later: it does, and a spare looks again then.
    if (_timerSet && _timerAt <= due)
        return;
    _timerSet = true;
    _timerAt = due;
    ++_timerSettings;
    _ports.SetTimer(due - now);
}

void EventPool::roundBeganLocked(Clock::time_point now)
{
    // The first round has no gap before it: it counts as far from any.
    _roundGap = _rounds ? now - _roundEnd : Clock::duration::max();
    _closeRounds = _roundGap < std::chrono::milliseconds(_limits.stuckMs) ? _closeRounds + 1 : 0;
}

void EventPool::roundEndedLocked(Clock::time_point now)
{
    _rounds = true;
    _roundEnd = now;
    Clock::time_point due;
    if (!_timerSet || stuckDueLocked(now, due))
        return;
    // Rounds have come close together for a while, and the next, as far
    // from this one as this one from the last, would find it set before it
    // goes off: left for it. A short cluster of rounds is not worth the
    // wake-up its end would cost.
    if (_closeRounds >= kCloseRounds && _roundGap < _timerAt - now)
        return;
    _timerSet = false;
    ++_timerUnsettings;
    _ports.UnsetTimer();
}

void EventPool::noteAtCapLocked()
{
    if (_atCap)
        return;
    _atCap = true;
    _atCapLog.Log("every event thread but the one reading sockets (" + std::to_string(_threads - 1) +
                      ") sits in a listener; " + std::to_string(readyLocked()) + " config" +
                      (readyLocked() == 1 ? "" : "s") + " wait for one",
                  "more such waits since the last line");
}

bool EventPool::startThreadLocked()
{
    if (_threads >= _limits.maxThreads || !_ports.StartThread())
        return false;
    // A spare from now on: it looks at the state once it holds the lock.
    ++_threads;
    ++_spares;
    return true;
}

void EventPool::pushLocked(std::shared_ptr<Strand> strand)
{
    if (strand->place != Strand::Place::Idle)
        broken("a strand is listed once, and never while a thread holds it");
    strand->place = Strand::Place::Listed;
    strand->listedAs = ++_listings;
    (strand->slow ? _slowReady : _ready).push_back(std::move(strand));
}

std::shared_ptr<Strand> EventPool::popLocked(bool poller)
{
    const bool slow = !poller && !_slowReady.empty() &&
                      (_ready.empty() || _slowReady.front()->listedAs < _ready.front()->listedAs);
    std::deque<std::shared_ptr<Strand>>& list = slow ? _slowReady : _ready;
    if (list.empty())
        broken("a thread takes a turn only of a strand listed for it");
    std::shared_ptr<Strand> strand = std::move(list.front());
    list.pop_front();
    if (strand->place != Strand::Place::Listed || strand->slow != slow)
        broken("a listed strand sits on the ready list of its speed");
    strand->place = Strand::Place::Held;
    if (!anyReadyLocked())
        _atCap = false;
    return strand;
}

void EventPool::makeSlowLocked(Strand& strand)
{
    if (strand.place != Strand::Place::Held)
        broken("a strand's speed changes only while it is held");
    strand.slow = true;
}

void EventPool::checkCountsLocked() const
{
    if (_spares < 0 || _spares > _threads || int(_delivering.size()) > _threads)
        broken("the spares and the delivering threads are among the threads started");
}

bool EventPool::deliversLocked(PoolStep step)
{
    switch (step) {
    case PoolStep::Deliver:
        return true;
    case PoolStep::StartSpareThenDeliver:
        return startThreadLocked();
    case PoolStep::AtCap:
        noteAtCapLocked();
        return false;
    default:
        return false;
    }
}

PoolTask EventPool::turnLocked(PoolWorker& self, Clock::time_point now)
{
    PoolTask task;
    task.kind = PoolTask::Kind::Deliver;
    task.strand = popLocked(&self == _poller);
    if (!self.delivering) {
        self.delivering = true;
        _delivering.push_back(&self);
        if (&self == _poller)
            roundBeganLocked(now);
    }
    self.turnStart = now;
    self.strand = task.strand;
    setTimerLocked(now);
    return task;
}

void EventPool::stopDeliveringLocked(PoolWorker& self)
{
    if (!self.delivering)
        return;
    self.delivering = false;
    _delivering.erase(std::find(_delivering.begin(), _delivering.end(), &self));
}

PoolTask EventPool::pollerTaskLocked(PoolWorker& self, Clock::time_point now)
{
    _wakePending = false;
    if (!_ready.empty() && deliversLocked(ForPoller(viewLocked(now)))) {
        _pollerWaits = false;
        return turnLocked(self, now);
    }
    _pollerWaits = true;
    const bool roundEnded = self.delivering;
    if (roundEnded) {
        stopDeliveringLocked(self);
        roundEndedLocked(now);
    }
    // A spare may now leave it for the slow strands that wait (while it
    // delivered, the last could not); between rounds, unless the spare
    // woken for them has not looked yet (one wake-up a turn, not two).
    if (!_slowReady.empty() && (roundEnded || !_slowWakeOnItsWay))
        forSlowStrandLocked(now);
    return PoolTask();
}

bool EventPool::spareTaskLocked(PoolWorker& self, Clock::time_point now, PoolTask& task)
{
    // Whichever spare looks first: at worst the poller sends one more.
    _slowWakeOnItsWay = false;
    if (!_poller) {
        --_spares;
        _poller = &self;
        _pollerWaits = true;
        self.role = Role::Poller;
        return false;
    }
    _wakePending = false;
    switch (ForSpare(viewLocked(now), anyReadyLocked())) {
    case PoolStep::TakePoll:
        // The stuck poller goes on as a delivering thread; the strand it is
        // stuck in is left to such threads from now on.
        --_spares;
        ++_pollsTaken;
        if (_poller->strand)
            makeSlowLocked(*_poller->strand);
        _poller->role = Role::Deliverer;
        _poller = &self;
        _pollerWaits = true;
        self.role = Role::Poller;
        return false;
    case PoolStep::DeliverSlow:
        --_spares;
        self.role = Role::Deliverer;
        return false;
    case PoolStep::WakePoller:
        _wakePending = true;
        _ports.WakePoller();
        break;
    default:
        break;
    }
    setTimerLocked(now);
    task.kind = PoolTask::Kind::Wait;
    task.waitMs = _threads > _limits.keptThreads ? _limits.idleMs : -1;
    return true;
}

PoolTask EventPool::Next(PoolWorker& self)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const PoolTask task = nextLocked(self, _clock.Now());
    checkCountsLocked();
    return task;
}

PoolTask EventPool::nextLocked(PoolWorker& self, Clock::time_point now)
{
    if (self.strand)
        broken("a thread reports its turn over before it asks for the next");
    for (;;) {
        switch (self.role) {
        case Role::Poller:
            return pollerTaskLocked(self, now);
        case Role::Deliverer:
            // It lost the poll in a turn, or left the spares for slow
            // strands: it delivers what waits, then waits as a spare.
            if (anyReadyLocked())
                return turnLocked(self, now);
            stopDeliveringLocked(self);
            self.role = Role::Spare;
            ++_spares;
            break;
        case Role::Spare: {
            PoolTask task;
            if (spareTaskLocked(self, now, task))
                return task;
            break;
        }
        case Role::Ended: {
            PoolTask end;
            end.kind = PoolTask::Kind::End;
            return end;
        }
        }
    }
}

void EventPool::Delivered(PoolWorker& self, bool more)
{
    std::lock_guard<std::mutex> lock(_mutex);
    Strand* strand = self.strand.get();
    if (!strand || strand->place != Strand::Place::Held)
        broken("a turn is reported over by the thread that holds its strand");
    strand->place = Strand::Place::Idle;
    const bool again = strand->again;
    strand->again = false;
    // Behind the others, so one busy config does not starve them; this
    // thread looks at the ready strands next.
    if (more || again)
        pushLocked(std::move(self.strand));
    self.strand.reset();
}

void EventPool::Woken(PoolWorker& self, const SpareWait::Woken& woken)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (woken.wake || woken.stuckTimer)
        ++_spareWakes;
    // It went off: set again, if still needed, by the step that follows.
    if (woken.stuckTimer)
        _timerSet = false;
    if (woken.timedOut && _poller &&
        SpareMayEnd(viewLocked(_clock.Now()), _limits.keptThreads, anyReadyLocked())) {
        --_threads;
        --_spares;
        self.role = Role::Ended;
    }
    checkCountsLocked();
}

} // namespace paramlink
