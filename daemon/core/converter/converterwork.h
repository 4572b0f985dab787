// A converter's work as the core gives it: what talks to the converter runs
// one task at a time, in the order posted, and where a task waits for the
// converter the thread serves the others meanwhile. The one face of the
// converter link's strands (fiber/strand.h) in the core: every floor here
// posts, drains and cancels a converter's work through it.
//
// Whoever acts on the converter from outside while its work may run (its
// end, the stop) drains it first; work posted then runs to its end there
// and then, nothing else of the event loop running meanwhile.
#ifndef PORTVANE_CONVERTERWORK_H
#define PORTVANE_CONVERTERWORK_H

#include <functional>
#include <memory>

class CCmdEngine;

namespace fiber {
class Strand;
}

class ConverterWork {
public:
    using Task = std::function<void()>;

    // The work of the engine's converter: its strand, which a probe's work
    // and the wrapper made from it share; one of its own without an
    // engine.
    explicit ConverterWork(CCmdEngine* engine);
    ~ConverterWork();
    ConverterWork(const ConverterWork&) = delete;
    ConverterWork& operator=(const ConverterWork&) = delete;

    // Runs task after what was posted before it: at once up to its first
    // wait when nothing runs and the caller is outside the converters'
    // work, else once the task before it returned.
    void Post(Task task);
    // Runs what runs and what is posted to its end now (in its own task:
    // nothing to do). Not from another converter's work.
    void Drain();
    // Every wait of its tasks ends at once from now on, as when the time
    // has come (a probe the stop gives up).
    void Cancel();
    // Nothing runs, waits or waits to start.
    bool Idle() const;
    // Whoever lets the work go drained it: nothing of it waits inside,
    // unless the caller runs in it. Otherwise the process ends with the
    // rule's line (a task resumed later would run on what went).
    void CheckLetGo() const;

    // Runs every converter's work, blocking on its waits, until done() or
    // the deadline (monotonic ms; -1: none) or nothing runs or waits any
    // more; whether done().
    static bool DriveUntil(const std::function<bool()>& done, long long deadlineMs = -1);

private:
    std::shared_ptr<fiber::Strand> _strand;
};

#endif
