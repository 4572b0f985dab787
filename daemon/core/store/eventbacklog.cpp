#include "eventbacklog.h"

#include <utility>

namespace {

// The earlier of two times a set came (-1: not known).
qint64 Earlier(qint64 a, qint64 b)
{
    return a < 0 ? b : b < 0 ? a : qMin(a, b);
}

}

bool EventBacklog::Add(ParamChange change, ChangeKind kind, bool* dropped, qint64 atMs)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const quint32 id = change.id;
    const int droppedBefore = _dropped;
    ++_sets;
    if (kind != ChangeKind::Folds) {
        _order.push_back(Entry{std::move(change), kind, 1, atMs});
        ++_waiting[id];
        // Settings from now on wait after the barrier.
        _tail.clear();
        Barriers& barriers = kind == ChangeKind::Acts ? _actions : _kept;
        barriers.push_back(std::prev(_order.end()));
        if (int(barriers.size()) > (kind == ChangeKind::Acts ? kMaxActions : kMaxKept))
            GiveUpOldest(barriers);
    } else {
        Entry entry{std::move(change), ChangeKind::Folds, 1, atMs};
        auto it = _tail.find(id);
        if (it != _tail.end()) {
            entry.Replaces(*it.value());
            _order.erase(it.value());
        } else {
            ++_waiting[id];
        }
        _order.push_back(std::move(entry));
        _tail.insert(id, std::prev(_order.end()));
    }
    if (dropped)
        *dropped = _dropped != droppedBefore;
    if (_wakeDue)
        return false;
    _wakeDue = true;
    return true;
}

void EventBacklog::Forget(quint32 id)
{
    auto it = _waiting.find(id);
    if (--it.value() == 0)
        _waiting.erase(it);
}

void EventBacklog::GiveUpOldest(Barriers& barriers)
{
    const Order::iterator barrier = barriers.front();
    barriers.pop_front();
    // The settings of the stretch before it, by id.
    QHash<quint32, Order::iterator> stretch;
    for (Order::iterator it = barrier; it != _order.begin();) {
        --it;
        if (it->Barrier())
            break;
        stretch.insert(it->change.id, it);
    }
    const quint32 id = barrier->change.id;
    Order::iterator it;
    if (barrier->kind == ChangeKind::NeverFolds) {
        // A setting of that stretch, newer than its id's there.
        barrier->kind = ChangeKind::Folds;
        auto older = stretch.find(id);
        if (older != stretch.end()) {
            barrier->Replaces(*older.value());
            _order.erase(older.value());
            Forget(id);
        }
        stretch.insert(id, barrier);
        it = std::next(barrier);
    } else {
        Forget(id);
        ++_dropped;
        _sets -= barrier->sets;
        it = _order.erase(barrier);
    }
    // The settings after it join the stretch: a value of an id that waits
    // before gives way to the newer one after.
    for (; it != _order.end() && !it->Barrier(); ++it) {
        auto older = stretch.find(it->change.id);
        if (older == stretch.end())
            continue;
        it->Replaces(*older.value());
        _order.erase(older.value());
        Forget(it->change.id);
        older.value() = it;
    }
    // The barrier added last stays, so the joined stretch is never the
    // newest; were it, its settings would fold with later ones.
    if (it == _order.end())
        _tail = stretch;
}

bool EventBacklog::TakeRun(ParamChanges& run, bool& more)
{
    int sets = 0;
    return TakeRun(run, more, sets);
}

bool EventBacklog::TakeRun(ParamChanges& run, bool& more, int& sets, QVector<int>* changeSets, qint64* since)
{
    std::lock_guard<std::mutex> lock(_mutex);
    run.clear();
    if (changeSets)
        changeSets->clear();
    more = false;
    sets = 0;
    if (since)
        *since = -1;
    // Never empty while a wake-up is due: each take leaves it due only
    // while more wait.
    if (_order.empty())
        return false;
    do {
        const Order::iterator front = _order.begin();
        const bool acts = front->kind == ChangeKind::Acts;
        // An action ends the run, or is the run.
        if (acts && !run.isEmpty())
            break;
        if (acts) {
            _actions.pop_front();
        } else if (front->kind == ChangeKind::NeverFolds) {
            _kept.pop_front();
        } else {
            auto it = _tail.find(front->change.id);
            if (it != _tail.end() && it.value() == front)
                _tail.erase(it);
        }
        Forget(front->change.id);
        sets += front->sets;
        if (since)
            *since = Earlier(*since, front->since);
        if (changeSets)
            changeSets->append(front->sets);
        run.append(std::move(front->change));
        _order.pop_front();
        if (acts)
            break;
    } while (!_order.empty());
    _sets -= sets;
    more = !_order.empty();
    _wakeDue = more;
    return true;
}

bool EventBacklog::Holds(quint32 id) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _waiting.contains(id);
}

int EventBacklog::Size() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return int(_order.size());
}

int EventBacklog::SetsWaiting() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _sets;
}

qint64 EventBacklog::OldestSince() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    qint64 oldest = -1;
    for (const Entry& entry : _order)
        oldest = Earlier(oldest, entry.since);
    return oldest;
}

int EventBacklog::TakeDropped()
{
    std::lock_guard<std::mutex> lock(_mutex);
    const int dropped = _dropped;
    _dropped = 0;
    return dropped;
}
