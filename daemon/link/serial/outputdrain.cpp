#include "serial/outputdrain.h"

#include <QElapsedTimer>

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

bool Wait(int fd, const std::function<int(int)>& queued, const Clock& given)
{
    QElapsedTimer timer;
    timer.start();
    const std::function<qint64()> elapsedMs = given.elapsedMs ? given.elapsedMs : [&timer] { return timer.elapsed(); };
    const std::function<void()> pause = given.pause ? given.pause : [] { fiber::Pause(kPollMs); };
    qint64 lastProgress = 0;
    int last = -1;
    for (;;) {
        const int now = queued(fd);
        if (now < 0)
            return false;
        if (now == 0)
            return true;
        const qint64 elapsed = elapsedMs();
        if (last < 0 || now < last)
            lastProgress = elapsed;
        last = now;
        if (elapsed - lastProgress >= kStallMs || elapsed >= kLimitMs) {
            errno = ETIMEDOUT;
            return false;
        }
        pause();
    }
}

}
