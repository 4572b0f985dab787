// The rules the fibers and strands rely on, checked where they can break,
// in every build: a broken one ends the process with a line that names it
// ("Strand rule broken: " and the rule), never a wrong resume or a task
// left blocking the thread.
#ifndef PORTVANE_FIBER_RULES_H
#define PORTVANE_FIBER_RULES_H

#include <QtGlobal>

namespace fiber {

namespace rule {
// Only the strand resumes its fiber, always from outside any fiber.
constexpr const char* kResumedInsideFiber = "a strand resumed from inside a fiber";
// A task starts only once the one before it returned.
constexpr const char* kTwoTasks = "two tasks at once in one strand";
constexpr const char* kResumedNotWaiting = "a task resumed that does not wait";
constexpr const char* kSuspendedOutsideTask = "a wait suspended outside any task";
// What a task holds on its stack goes only with its end.
constexpr const char* kFiberDestroyedWithTask = "a fiber destroyed with a task inside";
constexpr const char* kStrandDestroyedWithTask = "a strand destroyed with a task inside, from inside a fiber";
constexpr const char* kDrainedInsideOtherTask = "a strand drained from inside another strand's task";
constexpr const char* kDrivenInsideFiber = "strands driven from inside a fiber";
} // namespace rule

// Ends the process with the rule's line.
[[noreturn]] void Broken(const char* rule);

inline void Check(bool holds, const char* rule)
{
    if (Q_UNLIKELY(!holds))
        Broken(rule);
}

} // namespace fiber

#endif
