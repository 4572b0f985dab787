/*
 * Fans a config's changes out to its value listeners and link listeners. Add and Remove edit the
 * lists under _mutex. Deliver copies the lists into snapshots and calls listeners outside the
 * lock, so a callback may add or remove listeners. Each removal bumps _removals, and delivery
 * rechecks membership only when that counter moved. Remove and Close block until a running
 * delivery ends, unless they are called from its own callback.
 */
#include "events/listenerhub.h"

#include <algorithm>

#include "paramlink/config.h"
#include "paramlink/configlink.h"

namespace paramlink {

namespace {
// The innermost change being delivered on this thread; null outside any delivery.
thread_local const OwnedChange* tCurrent = nullptr;

// Marks the change being delivered on this thread for CurrentEventOrigin.
class CurrentChange {
public:
    // Saves the outer pointer so that a nested delivery on this thread restores it when it ends.
    explicit CurrentChange(const OwnedChange& change) : _previous(tCurrent) { tCurrent = &change; }
    ~CurrentChange() { tCurrent = _previous; }

private:
    const OwnedChange* _previous;
};
} // namespace

const OwnedChange* ListenerHub::Current() { return tCurrent; }

template <typename L>
bool ListenerHub::add(std::vector<L*>& list, std::atomic<int>& count, L* listener)
{
    if (!listener)
        return false;
    std::lock_guard<std::mutex> lock(_mutex);
    // A closed hub or a listener already listed makes this return false and change nothing.
    if (_closed || std::find(list.begin(), list.end(), listener) != list.end())
        return false;
    list.push_back(listener);
    count.store(int(list.size()), std::memory_order_release);
    return true;
}

template <typename L>
bool ListenerHub::remove(std::vector<L*>& list, std::atomic<int>& count, L* listener)
{
    std::unique_lock<std::mutex> lock(_mutex);
    auto it = std::find(list.begin(), list.end(), listener);
    if (it == list.end())
        return false;
    list.erase(it);
    count.store(int(list.size()), std::memory_order_release);
    // Makes a running delivery look each listener up again before calling it.
    _removals.fetch_add(1, std::memory_order_release);
    // Once this returns on another thread, the removed listener is not being called and will not
    // be called again.
    waitIdleLocked(lock);
    return true;
}

bool ListenerHub::Add(ConfigEventListener* listener) { return add(_listeners, _count, listener); }

bool ListenerHub::Remove(ConfigEventListener* listener) { return remove(_listeners, _count, listener); }

bool ListenerHub::AddLink(ConfigLinkListener* listener) { return add(_linkListeners, _linkCount, listener); }

bool ListenerHub::RemoveLink(ConfigLinkListener* listener) { return remove(_linkListeners, _linkCount, listener); }

void ListenerHub::waitIdleLocked(std::unique_lock<std::mutex>& lock)
{
    // From inside a callback the delivery cannot finish first; the
    // per-listener check in Deliver covers that case.
    if (_delivering && _deliverer == std::this_thread::get_id())
        return;
    // Counted so Awaited can tell that some thread is blocked here.
    ++_idleWaiters;
    _idle.wait(lock, [this] { return !_delivering; });
    --_idleWaiters;
}

bool ListenerHub::Awaited()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _idleWaiters > 0;
}

template <typename L>
bool ListenerHub::stillListening(const std::vector<L*>& list, L* listener, std::uint64_t seen)
{
    // Nothing was removed since the snapshot: no need to look.
    if (_removals.load(std::memory_order_acquire) == seen)
        return true;
    std::lock_guard<std::mutex> lock(_mutex);
    return !_closed && std::find(list.begin(), list.end(), listener) != list.end();
}

void ListenerHub::Deliver(const OwnedChange* changes, size_t count)
{
    std::uint64_t seen;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A delivery already running on any thread makes this call return without delivering these
        // changes.
        if (_closed || _delivering || (_listeners.empty() && _linkListeners.empty()))
            return;
        _delivering = true;
        _deliverer = std::this_thread::get_id();
        // Listeners added after this point miss this batch.
        _snapshot = _listeners;
        _linkSnapshot = _linkListeners;
        seen = _removals.load(std::memory_order_acquire);
    }
    // The lock is not held here, so callbacks may call Add, Remove or Close.
    for (size_t i = 0; i < count; ++i)
        deliverOne(changes[i], seen);
    std::lock_guard<std::mutex> lock(_mutex);
    _delivering = false;
    _deliverer = std::thread::id();
    _idle.notify_all();
}

void ListenerHub::deliverOne(const OwnedChange& change, std::uint64_t seen)
{
    // A link note goes only to link listeners, and its value fields are not read.
    if (change.link != LinkNote::None) {
        for (ConfigLinkListener* listener : _linkSnapshot) {
            if (!stillListening(_linkListeners, listener, seen))
                continue;
            if (change.link == LinkNote::Lost)
                listener->LinkLost(_owner);
            else
                listener->LinkRestored(_owner);
        }
        return;
    }
    // Lets CurrentEventOrigin see this change while each value listener runs.
    CurrentChange current(change);
    for (ConfigEventListener* listener : _snapshot) {
        if (!stillListening(_listeners, listener, seen))
            continue;
        // Each listener is handed its own copy of the bytes, not change.bytes itself.
        std::string copy;
        switch (change.kind) {
        case ValueKind::Integer:
            listener->IntegerChanged(change.id, change.intValue, change.when);
            break;
        case ValueKind::String:
            copy = change.bytes;
            listener->StringChanged(change.id, copy, change.when);
            break;
        case ValueKind::Data:
            copy = change.bytes;
            listener->DataChanged(change.id, copy, change.when);
            break;
        }
    }
}

void ListenerHub::Close()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _closed = true;
    // Bumping _removals forces every later check in a running delivery to take the lock, see
    // _closed and skip the remaining listeners.
    _removals.fetch_add(1, std::memory_order_release);
    waitIdleLocked(lock);
}

} // namespace paramlink
