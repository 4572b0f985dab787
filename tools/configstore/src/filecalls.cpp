/*
 * Forwards each call to the POSIX function of the same kind with its arguments unchanged and
 * returns that function's result, leaving errno as the call set it. System hands out one static
 * instance, made on its first call.
 */
#include "configstore/filecalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace configstate {

FileCalls::~FileCalls() = default;

int FileCalls::OpenAt(int dirFd, const char* name, int flags, mode_t mode)
{
    return ::openat(dirFd, name, flags, mode);
}

ssize_t FileCalls::Write(int fd, const void* bytes, size_t count)
{
    return ::write(fd, bytes, count);
}

int FileCalls::Fsync(int fd)
{
    return ::fsync(fd);
}

int FileCalls::Close(int fd)
{
    return ::close(fd);
}

int FileCalls::RenameAt(int dirFd, const char* from, const char* to)
{
    // Both names are taken in the one folder dirFd, so a rename never moves a file out of it.
    return ::renameat(dirFd, from, dirFd, to);
}

int FileCalls::UnlinkAt(int dirFd, const char* name)
{
    return ::unlinkat(dirFd, name, 0);
}

FileCalls& FileCalls::System()
{
    static FileCalls calls;
    return calls;
}

} // namespace configstate
