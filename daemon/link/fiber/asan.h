// What AddressSanitizer must be told when the thread moves to another
// stack: nothing without it.
#ifndef PORTVANE_FIBER_ASAN_H
#define PORTVANE_FIBER_ASAN_H

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define PORTVANE_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PORTVANE_FIBER_ASAN 1
#endif
#endif

#ifdef PORTVANE_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace fiber {

// Before the switch: the stack switched to. A null save ends the stack
// switched away from for good.
inline void StartSwitch(void** fakeStackSave, const void* bottom, std::size_t size)
{
#ifdef PORTVANE_FIBER_ASAN
    __sanitizer_start_switch_fiber(fakeStackSave, bottom, size);
#else
    (void)fakeStackSave;
    (void)bottom;
    (void)size;
#endif
}

// After it, on the new stack: the stack switched away from.
inline void FinishSwitch(void* fakeStack, const void** bottomOld, std::size_t* sizeOld)
{
#ifdef PORTVANE_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottomOld, sizeOld);
#else
    (void)fakeStack;
    (void)bottomOld;
    (void)sizeOld;
#endif
}

// A stack's memory, mapped anew where an earlier one was: none of what the
// earlier one's frames left poisoned holds.
inline void Unpoison(void* base, std::size_t size)
{
#ifdef PORTVANE_FIBER_ASAN
    __asan_unpoison_memory_region(base, size);
#else
    (void)base;
    (void)size;
#endif
}

} // namespace fiber

#endif
