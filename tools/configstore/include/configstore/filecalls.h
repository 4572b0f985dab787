// The file-system calls with which a state folder replaces its file, each
// doing what the system call of its name does; a test records them or makes
// one fail.
#ifndef CONFIGSTORE_FILECALLS_H
#define CONFIGSTORE_FILECALLS_H

#include <sys/types.h>

#include <cstddef>

namespace configstate {

class FileCalls {
public:
    virtual ~FileCalls();
    virtual int OpenAt(int dirFd, const char* name, int flags, mode_t mode);
    virtual ssize_t Write(int fd, const void* bytes, size_t count);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int RenameAt(int dirFd, const char* from, const char* to);
    virtual int UnlinkAt(int dirFd, const char* name);

    // The system's own.
    static FileCalls& System();
};

} // namespace configstate

#endif
