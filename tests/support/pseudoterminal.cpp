/*
 * Wraps one nonblocking pseudo-terminal descriptor, either a fresh master or a slave opened by
 * path. _fd is -1 whenever nothing is open, and Close both releases it and clears _slavePath, so
 * Open and the destructor call it without checks. Writes loop on poll for POLLOUT within the
 * toolkit bound. Every read goes through ReadOnce, whose -2 for "nothing came" lets Receive and
 * ReceiveQuiet tell a quiet line from end of file or an error.
 */
#include "pseudoterminal.h"

#include "deadline.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tovik {
namespace test {

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal; O_NONBLOCK lets
    // Send and ReadOnce wait in poll instead of in write or read.
    _fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (_fd < 0)
        return;
    // The slave can be opened only after grantpt and unlockpt succeed; name stays null if either
    // fails.
    const char* name = ::grantpt(_fd) == 0 && ::unlockpt(_fd) == 0 ? ::ptsname(_fd) : nullptr;
    if (!name) {
        // A half-made terminal is closed, so Ok() reports false.
        Close();
        return;
    }
    _slavePath = name;
}

PseudoTerminal::PseudoTerminal(const std::string& path, bool raw)
{
    Open(path, raw);
}

PseudoTerminal::~PseudoTerminal()
{
    Close();
}

bool PseudoTerminal::Open(const std::string& path, bool raw)
{
    Close();
    _fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (_fd < 0)
        return false;
    struct termios attributes {};
    // Raw mode is applied only when the attributes can be read; a failing tcsetattr is ignored and
    // Open still returns true.
    if (raw && ::tcgetattr(_fd, &attributes) == 0) {
        ::cfmakeraw(&attributes);
        ::tcsetattr(_fd, TCSANOW, &attributes);
    }
    return true;
}

void PseudoTerminal::Close()
{
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
    _slavePath.clear();
}

bool PseudoTerminal::Attributes(struct termios& attributes) const
{
    return ::tcgetattr(_fd, &attributes) == 0;
}

bool PseudoTerminal::SetAttributes(const struct termios& attributes)
{
    return ::tcsetattr(_fd, TCSANOW, &attributes) == 0;
}

bool PseudoTerminal::Send(const Bytes& bytes)
{
    size_t done = 0;
    // One deadline covers the whole write, however many partial writes it takes.
    const Deadline until(ToolkitBoundMs());
    while (done < bytes.size()) {
        const ssize_t n = ::write(_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        // A zero-byte write, EAGAIN or EINTR means wait and retry; any other error ends the send
        // at once.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (until.LeftMs() == 0)
            return false;
        // poll's result is not checked: the loop retries the write and checks the deadline again.
        struct pollfd writable = {_fd, POLLOUT, 0};
        ::poll(&writable, 1, until.LeftMs());
    }
    return true;
}

bool PseudoTerminal::Send(const std::string& bytes)
{
    return Send(Bytes(bytes.begin(), bytes.end()));
}

void PseudoTerminal::SendChunks(const std::vector<std::string>& chunks, std::chrono::milliseconds gap)
{
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(gap);
        // Send's result is ignored, so a failed chunk does not stop the later ones.
        Send(chunks[i]);
    }
}

int PseudoTerminal::ReadOnce(std::uint8_t* buffer, size_t size, int waitMs, int* error)
{
    struct pollfd readable = {_fd, POLLIN, 0};
    // A poll time-out and a poll error both read as -2.
    if (::poll(&readable, 1, waitMs) <= 0)
        return -2;
    const ssize_t n = ::read(_fd, buffer, size);
    if (n < 0 && error)
        *error = errno;
    // A read that finds nothing after poll reported input is also "nothing came", although *error
    // still receives the errno.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return -2;
    return int(n);
}

Bytes PseudoTerminal::Receive(size_t count, int waitMs)
{
    Bytes got;
    const Deadline until(waitMs);
    std::uint8_t buffer[4096];
    while (got.size() < count) {
        const int left = until.LeftMs();
        if (left == 0)
            break;
        // No read asks for more than is still wanted, so Receive returns at most count bytes.
        const int n = ReadOnce(buffer, std::min(sizeof buffer, count - got.size()), left);
        // End of file or a real error stops with what has come so far; -2 keeps waiting until the
        // deadline.
        if (n == 0 || n == -1)
            break;
        if (n > 0)
            got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

Bytes PseudoTerminal::ReceiveQuiet(int quietMs, int maxMs)
{
    Bytes got;
    const Deadline until(maxMs);
    std::uint8_t buffer[4096];
    for (;;) {
        const int left = until.LeftMs();
        if (left == 0)
            break;
        // Each wait is the quiet window cut to the time left: quietMs 200 with 100 ms left waits
        // 100 ms.
        const int n = ReadOnce(buffer, sizeof buffer, std::min(quietMs, left));
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

void PseudoTerminal::Flush()
{
    ::tcflush(_fd, TCIFLUSH);
}

} // namespace test
} // namespace tovik
