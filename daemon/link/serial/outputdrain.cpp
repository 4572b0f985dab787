/*
 * Bounds the wait for written output to leave a descriptor. Queued reads the kernel's output count
 * with TIOCOUTQ. Wait polls a queue reader, pausing between looks, until the reader gives zero,
 * fails or times out.
 */
#include "serial/outputdrain.h"

#include "fiber/wait.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace OutputDrain {

int Queued(int fd)
{
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) == -1)
        return -1;
    return queued;
}

bool Wait(int fd, const std::function<int(int)>& queued, const DaemonClock& clock,
          const std::function<void()>& pause)
{
    const qint64 start = clock.NowMs();
    qint64 lastProgress = 0;
    int last = -1;
    for (;;) {
        const int now = queued(fd);
        if (now < 0)
            return false;
        if (now == 0)
            return true;
        const qint64 elapsed = clock.NowMs() - start;
        // Only a shrinking queue counts as progress. A queue that stays at 64 records progress at
        // the first look only, so the wait gives up once elapsed reaches kStallMs.
        if (last < 0 || now < last)
            lastProgress = elapsed;
        last = now;
        if (elapsed - lastProgress >= kStallMs || elapsed >= kLimitMs) {
            errno = ETIMEDOUT;
            return false;
        }
        if (pause)
            pause();
        else
            fiber::Pause(kPollMs);
    }
}

}
