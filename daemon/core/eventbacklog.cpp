#include "eventbacklog.h"

#include <QMutexLocker>

EventBacklog::Kind EventBacklog::KindOf(quint32 id, const QSet<quint32>& acting, const QSet<quint32>& unfolded)
{
    if (acting.contains(id))
        return Kind::Action;
    return unfolded.contains(id) ? Kind::Unfolded : Kind::Setting;
}

bool EventBacklog::Add(quint32 id, const QVariant& value, const LumoTimeStamp& when, Kind kind)
{
    QMutexLocker lock(&_mutex);
    if (kind != Kind::Setting) {
        _order.push_back(Entry{Event{id, value, when}, kind});
        ++_waiting[id];
        ++_barriers;
        // Settings from now on wait after the barrier.
        _tail.clear();
        if (_barriers > kMaxActions)
            DropOldestAction();
    } else {
        auto it = _tail.find(id);
        if (it != _tail.end())
            _order.erase(it.value());
        else
            ++_waiting[id];
        _order.push_back(Entry{Event{id, value, when}, Kind::Setting});
        _tail.insert(id, std::prev(_order.end()));
    }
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

void EventBacklog::DropOldestAction()
{
    // Only settings wait before the oldest barrier.
    Order::iterator barrier = _order.begin();
    while (!barrier->Barrier())
        ++barrier;
    QHash<quint32, Order::iterator> before;
    for (auto it = _order.begin(); it != barrier; ++it)
        before.insert(it->event.id, it);
    --_barriers;
    Order::iterator it;
    if (barrier->kind == Kind::Unfolded) {
        // A setting among those before it, newer than theirs.
        barrier->kind = Kind::Setting;
        auto older = before.find(barrier->event.id);
        if (older != before.end()) {
            _order.erase(older.value());
            Forget(barrier->event.id);
        }
        before.insert(barrier->event.id, barrier);
        it = std::next(barrier);
    } else {
        Forget(barrier->event.id);
        ++_dropped;
        it = _order.erase(barrier);
    }
    // The settings after it join those before it: a value of an id that
    // waits before gives way to the newer one after.
    // The barrier just added stays, so the joined stretch is not the newest
    // and the settings that fold with later ones are unchanged.
    for (; !it->Barrier(); ++it) {
        auto older = before.find(it->event.id);
        if (older == before.end())
            continue;
        _order.erase(older.value());
        before.erase(older);
        Forget(it->event.id);
    }
}

bool EventBacklog::Take(Event& event, bool& more)
{
    QMutexLocker lock(&_mutex);
    more = false;
    // Never empty while a wake-up is due: each take leaves it due only
    // while more wait.
    if (_order.empty())
        return false;
    const Order::iterator front = _order.begin();
    if (front->Barrier()) {
        --_barriers;
    } else {
        auto it = _tail.find(front->event.id);
        if (it != _tail.end() && it.value() == front)
            _tail.erase(it);
    }
    Forget(front->event.id);
    event = std::move(front->event);
    _order.pop_front();
    more = !_order.empty();
    _wakeDue = more;
    return true;
}

bool EventBacklog::Holds(quint32 id) const
{
    QMutexLocker lock(&_mutex);
    return _waiting.contains(id);
}

int EventBacklog::Size() const
{
    QMutexLocker lock(&_mutex);
    return int(_order.size());
}

int EventBacklog::TakeDropped()
{
    QMutexLocker lock(&_mutex);
    const int dropped = _dropped;
    _dropped = 0;
    return dropped;
}
