/*
 * Runs a pseudo-terminal pair whose slave end acts as a serial line. Open creates the master, sets
 * both ends raw at 38400 baud and makes the master non-blocking. Link publishes the slave's name
 * at a chosen path as a symbolic link. Unlink removes that link only while it still names this
 * slave. Open closes any earlier master first, and the destructor removes the link before closing,
 * so one object can be opened again and again.
 */
#include "convsim/ptyport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace convsim {

namespace {

// Returns false so callers can write `return FailWithErrno(...)`; errno is read at once, before
// later calls can overwrite it. A null error pointer is allowed.
bool FailWithErrno(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

} // namespace

// cfmakeraw turns off echo, line editing and character translation; CLOCAL ignores modem control
// lines and CREAD enables the receiver.
bool MakeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // VMIN 1 with VTIME 0 makes a blocking read return as soon as one byte is there, with no
    // inter-byte timer.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetspeed(&t, B38400);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

PtyPort::~PtyPort()
{
    Unlink();
    Close();
}

bool PtyPort::Open(std::string* error)
{
    Close();
    _master = posix_openpt(O_RDWR | O_NOCTTY);
    if (_master < 0)
        return FailWithErrno(error, "posix_openpt");
    // ptsname_r fails instead of truncating when the name does not fit.
    char name[128];
    if (grantpt(_master) != 0 || unlockpt(_master) != 0 ||
        ptsname_r(_master, name, sizeof name) != 0) {
        FailWithErrno(error, "pty setup");
        Close();
        return false;
    }
    _slaveName = name;
    // Set the slave raw through a short-lived descriptor, so that nothing
    // is echoed or translated before the box configures the line.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0 || !MakeRaw(slave) || !MakeRaw(_master)) {
        FailWithErrno(error, "raw mode");
        if (slave >= 0)
            ::close(slave);
        Close();
        return false;
    }
    ::close(slave);
    // Non-blocking, so the serving loop's reads and writes return EAGAIN instead of stalling the
    // thread.
    const int flags = fcntl(_master, F_GETFL);
    if (flags < 0 || fcntl(_master, F_SETFL, flags | O_NONBLOCK) != 0) {
        FailWithErrno(error, "O_NONBLOCK");
        Close();
        return false;
    }
    return true;
}

bool PtyPort::Link(const std::string& linkPath, std::string* error)
{
    if (_master < 0) {
        if (error)
            *error = "pty not open";
        return false;
    }
    struct stat st{};
    // lstat examines the path itself, not what it points to: a stale link is replaced, while a
    // regular file or directory at the path is reported and left alone.
    if (lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            if (error)
                *error = linkPath + " exists and is not a symbolic link";
            return false;
        }
        if (::unlink(linkPath.c_str()) != 0)
            return FailWithErrno(error, "unlink " + linkPath);
    }
    if (::symlink(_slaveName.c_str(), linkPath.c_str()) != 0)
        return FailWithErrno(error, "symlink " + linkPath);
    _link = linkPath;
    return true;
}

void PtyPort::Unlink()
{
    if (_link.empty())
        return;
    // Remove the link only while it still points at this slave.
    char target[256];
    // readlink does not NUL-terminate and returns the length. A missing link or a target longer
    // than 255 bytes cannot match, so the file is left in place. _link is cleared in every case,
    // so a second call does nothing.
    const ssize_t n = readlink(_link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, size_t(n)) == _slaveName)
        ::unlink(_link.c_str());
    _link.clear();
}

void PtyPort::Close()
{
    if (_master >= 0)
        ::close(_master);
    // Resetting to -1 makes Close safe to call again and makes Link report "pty not open".
    _master = -1;
}

} // namespace convsim
