// The library threads of this process's configs: they read the sockets of
// the socket configs while no caller is waiting on them (ClientIO), and
// call every config's listeners. Each config's events go through one
// strand (ListenerQueue), never run by two threads at once, so the order
// per config is kept.
//
// A listener that does not return costs its own thread and nothing else:
// - a strand that becomes ready is taken by a thread that is really free
//   (waiting for work, waiting for socket data, or just started), one
//   thread per strand; when none is, one is started at once;
// - before a thread calls into listeners it makes sure that another thread
//   reads the sockets and that one more is free, starting one if need be.
// So whatever the listeners do and however fast the writers are, a queue
// that becomes ready finds a thread at once. Nothing here waits on a timer
// to decide that; threads beyond the first end after kIdleMs without work.
// At kMaxThreads, strands wait for a thread to come back from a listener.
#ifndef PARAMLINK_EVENTDISPATCHER_H
#define PARAMLINK_EVENTDISPATCHER_H

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace paramlink {

class ListenerQueue;

class EventDispatcher {
public:
    static constexpr int kIdleMs = 2000;
    static constexpr int kMaxThreads = 64;

    // The process's dispatcher; it lives until the process ends.
    static EventDispatcher& Instance();

    // The strand has events waiting and is on no list yet.
    void Schedule(std::shared_ptr<ListenerQueue> strand);
    // At least one thread runs (sockets need reading).
    void Start();
    // Threads working or waiting for work now.
    int Threads();

private:
    EventDispatcher() = default;
    void work();
    // With _mutex held. Threads neither calling listeners nor promised to
    // a strand.
    int freeLocked() const;
    // Promises a free thread to one strand on the ready list, starting one
    // when none is free; true when the polling thread is to be woken.
    bool claimLocked();
    // Before this thread calls listeners: someone reads the sockets, and
    // one thread more is free.
    bool coverLocked();
    bool startThreadLocked(bool claimed);

    std::mutex _mutex;
    std::condition_variable _workReady;
    std::deque<std::shared_ptr<ListenerQueue>> _ready;
    int _threads = 0;
    // Waiting on _workReady; _wakes of them are promised to strands.
    int _idle = 0;
    int _wakes = 0;
    // A thread waits for socket data in ClientIO::Poll; woken through
    // ClientIO once promised to a strand.
    bool _polling = false;
    bool _pollerWoken = false;
    // Started, not yet looking for work; _startsClaimed of them promised.
    int _starting = 0;
    int _startsClaimed = 0;
};

} // namespace paramlink

#endif
