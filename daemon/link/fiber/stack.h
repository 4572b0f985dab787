// The stacks fibers run on: mapped memory with an inaccessible guard page
// below, so that an overflow faults at once.
#ifndef PORTVANE_FIBER_STACK_H
#define PORTVANE_FIBER_STACK_H

#include <cstddef>

#include "fiber/asan.h"

namespace fiber {

class Stack {
public:
    // The usable size: the deepest a task's calls go (the sanitizers'
    // frames are larger).
#ifdef PORTVANE_FIBER_ASAN
    static constexpr std::size_t kSize = 4u << 20;
#else
    static constexpr std::size_t kSize = 1u << 20;
#endif
    // Newly mapped (the process ends when it cannot be: nothing can run
    // without one).
    Stack();
    ~Stack();
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

    // The lowest usable address and the usable size.
    void* Base() const { return _base; }
    std::size_t Size() const { return kSize; }

private:
    void* _mapping = nullptr;
    void* _base = nullptr;
};

} // namespace fiber

#endif
