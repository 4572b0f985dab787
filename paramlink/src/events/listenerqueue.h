// The changes of one Config on their way to its listeners: a bounded queue
// that the process's event threads (EventDispatcher) empty in order.
// Pushing never blocks: when the queue is full the oldest change is
// dropped, and the number dropped is logged once delivery goes on, so a
// listener that stops taking events costs its own events and never a
// writer's time or unbounded memory.
#ifndef PARAMLINK_LISTENERQUEUE_H
#define PARAMLINK_LISTENERQUEUE_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "events/eventpool.h"
#include "events/listenerhub.h"
#include "events/queuebook.h"

namespace paramlink {

class ListenerQueue : public Strand, public std::enable_shared_from_this<ListenerQueue> {
public:
    static constexpr size_t kMaxEvents = 65536;
    // Value bytes held at most (a data value may be 1 MiB).
    static constexpr size_t kMaxBytes = 64u << 20;
    // Changes delivered in one turn before other configs get theirs.
    static constexpr size_t kTurn = 256;

    // A queue delivering to hub's listeners. what names the config in log
    // lines.
    static std::shared_ptr<ListenerQueue> Start(std::shared_ptr<ListenerHub> hub, std::string what,
                                                size_t maxEvents = kMaxEvents, size_t maxBytes = kMaxBytes);
    ListenerQueue(const ListenerQueue&) = delete;
    ListenerQueue& operator=(const ListenerQueue&) = delete;

    // The store's number of the newest change dropped to make room (of
    // this process's store; OwnedChange::number); 0 when none was.
    std::uint64_t Push(OwnedChange change);
    // Several changes with one hand-off; changes is left empty.
    void PushAll(std::vector<OwnedChange>& changes);
    // Nothing is delivered after this but a callback already running. Close
    // the hub first (it waits for a callback in progress on another thread).
    void Stop();

    // For the dispatcher: delivers up to kTurn changes; true when more wait.
    bool RunTurn() override;

    // Waits at most within until every change pushed before the call has
    // been delivered (or dropped, or cleared by Stop); false when it ran
    // out first. unheard, when given, then counts those of them that wait
    // still and were not made through the config itself (OwnedChange::own);
    // the turn being delivered at the moment is not counted.
    bool WaitHeard(std::chrono::milliseconds within, size_t* unheard = nullptr);
    // For tests: WaitHeard in ms.
    bool WaitDelivered(int timeoutMs) { return WaitHeard(std::chrono::milliseconds(timeoutMs)); }

private:
    ListenerQueue(std::shared_ptr<ListenerHub> hub, std::string what, size_t maxEvents, size_t maxBytes);
    void schedule();

    std::shared_ptr<ListenerHub> _hub;
    std::string _what;

    std::mutex _mutex;
    QueueBook _book;
    std::vector<OwnedChange> _turn;
    // _fenced is notified only while someone waits there (WaitHeard).
    int _fences = 0;
    std::condition_variable _fenced;
};

} // namespace paramlink

#endif
