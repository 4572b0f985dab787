// Moving the thread from one stack to another: the callee-saved registers
// of the side that leaves are pushed on its stack, its stack pointer kept,
// and the other side's popped from its own. A switch without a system
// call (ucontext's swapcontext saves the signal mask each time, and
// AddressSanitizer warns of it); ucontext stays for machines without one
// here.
#ifndef PORTVANE_FIBER_SWITCH_H
#define PORTVANE_FIBER_SWITCH_H

#include <cstddef>

namespace fiber {

// Where a stack that is not running stands: its saved stack pointer.
struct Parked {
    void* sp = nullptr;
#if !defined(__x86_64__) && !defined(__aarch64__)
    // The ucontext fallback's context.
    alignas(16) unsigned char context[1024];
#endif
};

// Sets a new stack up so that the first switch to it calls entry (which
// never returns) on it.
void Prepare(Parked& parked, void* base, std::size_t size, void (*entry)());
// Parks the running side in from and runs to.
void Switch(Parked& from, Parked& to);

} // namespace fiber

#endif
