// What the sanitizers must be told when the thread moves to another stack
// (fiber.cpp): AddressSanitizer which stack runs, so that its reports and
// its fake stacks follow; ThreadSanitizer which fiber runs, so that each
// stack keeps its own call stack and a switch orders what either side did.
// Nothing without them. Boost.Context as Debian builds it switches with its
// own assembly, which tells neither.
#ifndef PORTVANE_FIBER_SANITIZERS_H
#define PORTVANE_FIBER_SANITIZERS_H

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define PORTVANE_FIBER_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define PORTVANE_FIBER_TSAN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(PORTVANE_FIBER_ASAN)
#define PORTVANE_FIBER_ASAN 1
#endif
#if __has_feature(thread_sanitizer) && !defined(PORTVANE_FIBER_TSAN)
#define PORTVANE_FIBER_TSAN 1
#endif
#endif

#ifdef PORTVANE_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef PORTVANE_FIBER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace fiber {

// The usable size of a fiber's stack: the deepest a task's calls go (a
// sanitizer's frames are larger).
#if defined(PORTVANE_FIBER_ASAN) || defined(PORTVANE_FIBER_TSAN)
constexpr std::size_t kStackSize = 4u << 20;
#else
constexpr std::size_t kStackSize = 1u << 20;
#endif

// AddressSanitizer, before the switch: the stack switched to. A null save
// ends the stack switched away from for good.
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

// AddressSanitizer, after it, on the new stack: the stack switched away
// from.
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

// A stack's memory, mapped anew where an earlier one was, or given back:
// none of what earlier frames left poisoned holds.
inline void Unpoison(void* base, std::size_t size)
{
#ifdef PORTVANE_FIBER_ASAN
    __asan_unpoison_memory_region(base, size);
#else
    (void)base;
    (void)size;
#endif
}

// ThreadSanitizer's fiber that runs now; a new one for a stack; one that
// goes; the switch, right before the thread moves (a switch orders what
// either side did before it before what the other does after it).
inline void* ThreadFiber()
{
#ifdef PORTVANE_FIBER_TSAN
    return __tsan_get_current_fiber();
#else
    return nullptr;
#endif
}

inline void* NewThreadFiber()
{
#ifdef PORTVANE_FIBER_TSAN
    return __tsan_create_fiber(0);
#else
    return nullptr;
#endif
}

inline void DestroyThreadFiber(void* fiber)
{
#ifdef PORTVANE_FIBER_TSAN
    __tsan_destroy_fiber(fiber);
#else
    (void)fiber;
#endif
}

inline void SwitchThreadFiber(void* to)
{
#ifdef PORTVANE_FIBER_TSAN
    __tsan_switch_to_fiber(to, 0);
#else
    (void)to;
#endif
}

} // namespace fiber

#endif
