// Waiting for a descriptor without holding the thread: in a fiber (fiber.h)
// the thread goes back to whoever runs the fiber (a strand, strand.h) until
// the descriptor is ready or the time has come; elsewhere poll() blocks, as
// ever.
#ifndef PORTVANE_FIBER_WAIT_H
#define PORTVANE_FIBER_WAIT_H

namespace fiber {

// Waits until fd is ready for events (POLLIN or POLLOUT) or timeoutMs have
// passed: the events that came (0: the time passed; POLLHUP and the like
// count as ready), -1 with errno set on an error. A read's wait (read) also
// ends by the end of reads (EndReadsBy). A cancelled fiber's waits end at
// once.
int Ready(int fd, short events, int timeoutMs, bool read = false);
// Waits ms.
void Pause(int ms);
// The descriptor is about to close: what the event loop watches of it for
// the waits goes (strand.h).
void Closing(int fd);
// While set, a wait in a fiber blocks the thread in poll() as one outside
// any fiber does, instead of giving the thread back: a task posted from
// outside any fiber then runs to its end before Post returns (the tests'
// synchronous work, tests/support/synchronous.h). Main thread only; the
// setting before.
bool BlockWaits(bool block);

// The time (monotonic ms) by which every read's wait ends, set once, from
// any thread (also at a signal); -1 lifts it. A wait begun before it was
// set ends by it too where a strand drives it (Strand::DriveUntil).
void EndReadsBy(long long monotonicMs);
long long ReadsEndMs();
// How long a read may wait now: idleMs, or less so that it ends by the end
// of reads (0 once it has come).
int ReadWaitMs(int idleMs);

} // namespace fiber

#endif
