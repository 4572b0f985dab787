// A stackful context on the main thread: a task runs on a stack of its own
// and may give the thread back where it would block (Suspend, from Ready in
// wait.h); whoever ran it takes the thread back then, and resumes the task
// where it stopped once what it waits for came. Between tasks a fiber waits
// for the next one, its stack kept. The switch and the stacks are
// Boost.Context's (a guard page below each stack, so that an overflow
// faults at once); the sanitizers are told of each switch (sanitizers.h).
#ifndef PORTVANE_FIBER_H
#define PORTVANE_FIBER_H

#include <functional>
#include <memory>

namespace fiber {

// What a suspended task waits for: its descriptor ready for events, or its
// deadline (monotonic ms, DaemonClock::MonotonicMs), whichever comes first.
struct Wait {
    int fd = -1;
    short events = 0;
    long long deadlineMs = -1;
    // The deadline is a read's: the process's end of reads
    // (serial::EndReadsBy) ends it too.
    bool read = false;
};

class Fiber {
public:
    Fiber();
    // Only while no task is inside (rules.h).
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Outside a fiber, no task inside: runs task until it returns (true)
    // or suspends (false).
    bool Run(std::function<void()> task);
    // Outside a fiber: resumes the suspended task, Ready returning revents
    // there; true once the task returned.
    bool Resume(int revents);
    // A task is inside: it runs or waits.
    bool TaskInside() const { return _state != State::Empty; }
    // A task is inside and waits (it suspended and was not resumed yet).
    bool Suspended() const { return _state == State::Suspended; }
    // What the suspended task waits for.
    const Wait& Waiting() const { return _wait; }
    // While set, every wait of its task ends at once, as when the time has
    // come.
    void SetCancelled(bool cancelled) { _cancelled = cancelled; }
    bool Cancelled() const { return _cancelled; }

    // In a fiber's task: gives the thread back to whoever ran or resumed
    // the task until it is resumed; the events it was resumed with.
    static int Suspend(const Wait& wait);
    // The fiber the caller runs in; null on the thread's own stack.
    static Fiber* Current();

private:
    struct Context;
    // Switches into the fiber until it suspends or its task returns.
    void SwitchIn();
    // In the fiber: switches back to whoever switched in.
    void SwitchOut();
    // The fiber's own function: runs each task given it until told to
    // quit.
    void Loop();

    // The invariant: a task is inside from Run until it returned (Empty
    // again), Suspended exactly while it waits to be resumed; Run only when
    // Empty, Resume only when Suspended, both from outside any fiber,
    // Suspend only from the running task.
    enum class State { Empty, Running, Suspended };
    std::unique_ptr<Context> _context;
    std::function<void()> _task;
    State _state = State::Empty;
    Wait _wait;
    int _revents = 0;
    bool _cancelled = false;
    bool _quit = false;
};

} // namespace fiber

#endif
