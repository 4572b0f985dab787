// Which wait is due: the one rule the event loop's pump and a drive's
// poll() loop (strand.cpp) both follow.
#ifndef PORTVANE_FIBER_DUE_H
#define PORTVANE_FIBER_DUE_H

#include "fiber/fiber.h"

namespace fiber {

// When a suspended task's wait ends unless its descriptor is ready before
// (monotonic ms; -1: never): its own deadline; a read's by the end of reads
// (readsEndMs, -1: none) when that comes first; at once (0) once its strand
// was cancelled.
long long DueMs(const Wait& wait, bool cancelled, long long readsEndMs);
// Whether the wait ends now: its descriptor came ready (revents) or its
// time (dueMs, from DueMs) has come.
bool Due(long long dueMs, int revents, long long nowMs);

} // namespace fiber

#endif
