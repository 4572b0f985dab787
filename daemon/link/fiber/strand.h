// One converter's work, in order and without holding the thread: tasks
// posted to a strand run one at a time, each in a fiber (fiber.h) on the
// main thread; where a task waits for the converter (fiber::Ready) the
// event loop goes on serving the others, and the strand resumes the task
// once its descriptor is ready or its time has come (a socket notifier and
// a timer of the event loop). Code outside a fiber that must act on the
// converter now (its end, the stop) drains the strand first (Drain): what
// runs and what is posted runs to its end then and there, blocking in
// poll() on what each wait needs, nothing else of the event loop running
// meanwhile; DriveUntil does that for every strand at once. Which wait is
// due is one rule (due.h), for the event loop and a drive alike. Its rules
// are checked in every build (rules.h).
#ifndef PORTVANE_FIBER_STRAND_H
#define PORTVANE_FIBER_STRAND_H

#include <deque>
#include <functional>
#include <memory>

namespace fiber {

class Fiber;

class Strand : public std::enable_shared_from_this<Strand> {
public:
    using Task = std::function<void()>;

    static std::shared_ptr<Strand> Make();
    // Best drained: a task still inside is run to its end first, its waits
    // ending at once, which cannot be done from inside a fiber (a broken
    // rule there).
    ~Strand();
    Strand(const Strand&) = delete;
    Strand& operator=(const Strand&) = delete;

    // Runs task after those posted before it: at once when none runs and
    // the caller is outside a fiber (up to its first wait), else from the
    // event loop once the one before it returned.
    void Post(Task task);
    // Nothing runs, waits or waits to start.
    bool Idle() const;
    // A task is inside: it runs or waits.
    bool TaskInside() const { return _fiber != nullptr; }
    // The caller runs in one of its tasks.
    bool IsCurrent() const;
    // Tasks posted that have not started.
    int Queued() const { return int(_tasks.size()); }
    // Outside a fiber: runs every task to its end now (above). In its own
    // task nothing else can run: nothing to do. From another strand's task:
    // a broken rule.
    void Drain();
    // Every wait of its tasks ends at once from now on, as when the time
    // has come (a probe the stop gives up).
    void Cancel();
    bool Cancelled() const { return _cancelled; }

    static bool InFiber();

    // Outside a fiber: runs every strand's tasks, blocking in poll() on
    // their waits, until done() or the deadline (monotonic ms; -1: none)
    // or nothing runs or waits any more; whether done().
    static bool DriveUntil(const std::function<bool()>& done, long long deadlineMs = -1);

private:
    friend class Pump;
    Strand();
    // Outside a fiber: starts tasks until one waits or none is left.
    void Run();
    // Outside a fiber: the task waiting goes on with revents.
    void Resume(int revents);
    // A task waits.
    bool Waiting() const;
    // When its wait is due (due.h).
    long long DueMs() const;
    // Outside a fiber: the task waiting goes on if its wait is due by
    // revents or the time (due.h); whether it did.
    bool ResumeIfDue(int revents, long long nowMs);
    void Arm();
    void Disarm();
    // Asks the event loop to Run.
    void QueueRun();

    // The invariant: a task is inside exactly while _fiber is held, from
    // the moment it starts until it returned, so that the next starts only
    // then (one at a time, in the order of _tasks); only the strand resumes
    // that fiber, from outside any fiber, and only while it waits.
    std::deque<Task> _tasks;
    std::unique_ptr<Fiber> _fiber;
    bool _cancelled = false;
    bool _runQueued = false;
    // The wait armed with the event loop.
    bool _armed = false;
    int _armedFd = -1;
    short _armedEvents = 0;
    // Counts the waits, so that a drive resumes only the wait it polled.
    unsigned _waits = 0;
};

} // namespace fiber

#endif
