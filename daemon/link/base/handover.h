// A hand-over between threads that ThreadSanitizer cannot see, told to it:
// Qt's event queue hands a posted event over under a lock of its own, and
// Debian's Qt is not built for ThreadSanitizer. What the sending thread did
// before HandOver(what) comes before what the receiving one does after
// TakeOver(what). Nothing without ThreadSanitizer.
#ifndef PORTVANE_HANDOVER_H
#define PORTVANE_HANDOVER_H

#if defined(__SANITIZE_THREAD__)
#define PORTVANE_HANDOVER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PORTVANE_HANDOVER_TSAN 1
#endif
#endif

#ifdef PORTVANE_HANDOVER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

inline void HandOver(void* what)
{
#ifdef PORTVANE_HANDOVER_TSAN
    __tsan_release(what);
#else
    (void)what;
#endif
}

inline void TakeOver(void* what)
{
#ifdef PORTVANE_HANDOVER_TSAN
    __tsan_acquire(what);
#else
    (void)what;
#endif
}

#endif
