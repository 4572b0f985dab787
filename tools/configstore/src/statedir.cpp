#include "configstore/statedir.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "configstore/statefile.h"

namespace configstate {

namespace {

const char kNewSuffix[] = ".new";

std::string Why(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

} // namespace

StateDir::~StateDir()
{
    if (_fd >= 0)
        ::close(_fd);
}

bool StateDir::Open(const std::string& dir, std::string* error)
{
    if (dir.empty()) {
        *error = "no folder named";
        return false;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = Why("cannot make " + dir, errno);
        return false;
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = Why("cannot open " + dir, errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        *error = e == EWOULDBLOCK ? dir + " is in use by another tovik-configstore" : Why("cannot lock " + dir, e);
        return false;
    }
    _dir = dir;
    _fd = fd;
    // What a write cut short left; nobody else writes here.
    ::unlinkat(_fd, (std::string(kStateFileName) + kNewSuffix).c_str(), 0);
    return true;
}

std::string StateDir::FilePath() const
{
    return _dir + "/" + kStateFileName;
}

StateDir::Read StateDir::ReadFile(std::string* bytes, std::string* error) const
{
    bytes->clear();
    // Not following a link, nor waiting on a pipe or a device.
    const int fd = ::openat(_fd, kStateFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Read::Missing;
        *error = errno == ELOOP ? "a symbolic link, not a file" : Why("cannot open it", errno);
        return Read::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = "not a regular file";
        return Read::Failed;
    }
    char buffer[65536];
    while (bytes->size() <= kMaxFileBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = Why("cannot read it", errno);
            ::close(fd);
            return Read::Failed;
        }
        if (n == 0)
            break;
        bytes->append(buffer, size_t(n));
    }
    ::close(fd);
    return Read::Read;
}

std::string StateDir::KeepAside(std::time_t now, std::string* error) const
{
    struct tm utc;
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = std::string(kStateFileName) + ".bad-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        // A link first, so that no earlier file of that name is replaced.
        if (::linkat(_fd, kStateFileName, _fd, name.c_str(), 0) != 0) {
            if (errno == EEXIST)
                continue;
            // A folder or the like cannot be linked: renamed, unless taken.
            struct stat st;
            if (::fstatat(_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            if (::renameat(_fd, kStateFileName, _fd, name.c_str()) != 0) {
                *error = Why("cannot rename it", errno);
                return std::string();
            }
        } else if (::unlinkat(_fd, kStateFileName, 0) != 0) {
            *error = Why("cannot remove it after keeping it as " + name, errno);
            return std::string();
        }
        ::fsync(_fd);
        return _dir + "/" + name;
    }
    *error = "every name for it is taken";
    return std::string();
}

bool StateDir::Replace(const std::string& bytes, std::string* error) const
{
    const std::string fresh = std::string(kStateFileName) + kNewSuffix;
    const int fd = ::openat(_fd, fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = Why("cannot make " + _dir + "/" + fresh, errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = Why("cannot write " + _dir + "/" + fresh, errno);
            ::close(fd);
            ::unlinkat(_fd, fresh.c_str(), 0);
            return false;
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0) {
        *error = Why("cannot flush " + _dir + "/" + fresh, errno);
        ::close(fd);
        ::unlinkat(_fd, fresh.c_str(), 0);
        return false;
    }
    ::close(fd);
    if (::renameat(_fd, fresh.c_str(), _fd, kStateFileName) != 0) {
        *error = Why("cannot rename " + fresh + " to " + kStateFileName, errno);
        ::unlinkat(_fd, fresh.c_str(), 0);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    if (::fsync(_fd) != 0) {
        *error = Why("cannot flush " + _dir, errno);
        return false;
    }
    return true;
}

} // namespace configstate
