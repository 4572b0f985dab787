// The event threads' accounting as decisions over counts: who takes a
// strand that is ready (has events for its listeners), and who reads the
// sockets.
//
// One thread at a time holds the poll: it waits for socket data, reads it
// and delivers what it read at once, in the same thread, and whatever else
// is ready. The other free threads are spares: they wait for a wake-up or
// for the stuck timer. A delivering thread is fresh until its turn has run
// EventDispatcher::kStuckMs, stuck after; the stuck timer is set while the
// poller delivers or strands wait for a delivering thread.
//
// The invariant: the poller delivers only while a spare waits behind it
// (at kMaxThreads, where none can be started, it only reads); so when it
// is stuck in a listener, a spare hears the timer, takes the poll over and
// delivers what waits, and the stuck thread goes on as one more delivering
// thread until it comes back. The strand it was stuck in is slow from then
// on: the poller leaves it to other threads, so a listener that sits in
// some of its calls holds up the others' events once.
#ifndef PARAMLINK_POOLSTEP_H
#define PARAMLINK_POOLSTEP_H

namespace paramlink {

struct PoolView {
    // Started and not ended.
    int threads = 0;
    // Spares waiting, or started and on their way.
    int spares = 0;
    // Delivering threads whose turn is younger than the stuck time (the
    // poller among them when it delivers).
    int fresh = 0;
    // The poller waits for socket data (it delivers nothing now).
    bool pollerWaits = false;
    // The poller is in a turn older than the stuck time.
    bool pollerStuck = false;
    int maxThreads = 0;
    // A thread was woken for the ready strands and has not looked yet.
    bool wakePending = false;
    // Strands the poller leaves to other threads wait (slow strands: their
    // listeners have sat in a turn of the poller's past the stuck time).
    bool slowReady = false;
};

enum class PoolStep {
    // The poller delivers the ready strands.
    Deliver,
    // It starts a spare first, then delivers them.
    StartSpareThenDeliver,
    // A fresh delivering thread takes them when its turn ends; the stuck
    // timer is set, for a spare to hear.
    LeaveToDeliverer,
    // The poller is woken to deliver them.
    WakePoller,
    // A spare is woken: the poller is stuck, its poll is to be taken over,
    // or a slow strand waits for it.
    WakeSpare,
    // No thread can take them: one is started, which does.
    StartThread,
    // The spare asking takes the poll from a stuck poller.
    TakePoll,
    // The spare asking delivers the slow strands that wait.
    DeliverSlow,
    // Nothing to do: a thread is on its way, or nothing waits.
    Nothing,
    // Every thread but the poller sits in a listener and no more may
    // start: strands wait for a thread to come back (logged).
    AtCap,
};

// The poller has read strands ready (or was woken for some), other than
// slow ones.
PoolStep ForPoller(const PoolView& pool);
// A spare was woken (a wake-up or the stuck timer); strandsReady says
// whether any wait.
PoolStep ForSpare(const PoolView& pool, bool strandsReady);
// Another thread (a writer, a reader of replies, a delivering thread) made
// a strand ready.
PoolStep ForOtherThread(const PoolView& pool);
// A slow strand became ready: the poller leaves it to another thread.
PoolStep ForSlowStrand(const PoolView& pool);
// A spare found nothing to do for a while: it may end while more than kept
// threads live, another spare stays and no strand waits.
bool SpareMayEnd(const PoolView& pool, int kept, bool strandsReady);

} // namespace paramlink

#endif
