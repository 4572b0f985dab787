// A time by which every read of the process's serial ports ends, for a
// process that stops: set once, from any thread (also at a signal), and
// not lifted while the process runs. A read waits for its bytes as ever
// until then; from then on it takes what is there and waits no more, so a
// silent converter's commands time out at once. A read waiting in a fiber
// when it is set ends by it too (fiber/wait.h).
#ifndef PORTVANE_READDEADLINE_H
#define PORTVANE_READDEADLINE_H

namespace serial {

// The time on the monotonic clock (CLOCK_MONOTONIC), in ms; -1 lifts it
// (for tests).
void EndReadsBy(long long monotonicMs);
// How long a read may wait for more bytes now: idleMs, or less so that it
// ends by that time (0 once it has come).
int ReadWaitMs(int idleMs);
// Whether that time has come: the link's one way to ask whether the
// process stops.
bool ReadsEnded();

} // namespace serial

#endif
