/*
 * Owns the state folder through a directory descriptor held under an exclusive flock, so one store
 * at a time uses it, and takes every file step relative to that descriptor. Open makes, opens and
 * locks the folder and removes any .new file a cut-short write left. ReadFile reads the state file
 * without following links. Replace writes a .new file, flushes it and renames it over the state
 * file. KeepAside moves a damaged file to a time-stamped name and trims the older ones to
 * kKeptAside. A mark file, with its time, records that values were not saved.
 */
#include "configstore/statedir.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "configstore/statefile.h"

namespace configstate {

namespace {

const char kNewSuffix[] = ".new";

const char kAsidePrefix[] = "config0.state.bad-";

std::string Why(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// Also false when the range runs past the end of text.
bool Digits(const std::string& text, size_t from, size_t count)
{
    if (from + count > text.size())
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// The order of a name KeepAside gives: its time stamp, then its number
// (1 without one); false for any other name.
bool AsideOrder(const std::string& name, std::string* stamp, long* number)
{
    // A name passes as the prefix, 8 digits, '-', 6 digits, then optionally '-' and 1 to 4 digits.
    // The stamp is those 15 characters, and a suffix -12 gives number 12.
    const size_t at = sizeof kAsidePrefix - 1;
    if (name.compare(0, at, kAsidePrefix) != 0 || !Digits(name, at, 8) || name.size() < at + 15 ||
        name[at + 8] != '-' || !Digits(name, at + 9, 6))
        return false;
    *stamp = name.substr(at, 15);
    *number = 1;
    if (name.size() == at + 15)
        return true;
    // The name is longer than at+15 here, so digits counts what follows the dash after the stamp.
    const size_t digits = name.size() - at - 16;
    if (name[at + 15] != '-' || digits == 0 || digits > 4 || !Digits(name, at + 16, digits))
        return false;
    *number = std::atol(name.c_str() + at + 16);
    return true;
}

} // namespace

// Returns the names to remove so that, with newest, at most keep kept-aside files stay. The others
// are sorted by stamp, then by number (compared as numbers, so 10 comes after 9), then by name.
// Example: keep 3 with five older ones returns the three oldest, leaving two and newest.
std::vector<std::string> KeptAsideBeyond(const std::vector<std::string>& names, const std::string& newest,
                                         size_t keep)
{
    std::vector<std::tuple<std::string, long, std::string>> aside;
    for (const std::string& name : names) {
        std::string stamp;
        long number = 0;
        if (name != newest && AsideOrder(name, &stamp, &number))
            aside.emplace_back(stamp, number, name);
    }
    // The one just kept counts among those kept.
    const size_t others = keep > 0 ? keep - 1 : 0;
    std::vector<std::string> beyond;
    if (aside.size() <= others)
        return beyond;
    std::sort(aside.begin(), aside.end());
    for (size_t i = 0; i < aside.size() - others; ++i)
        beyond.push_back(std::get<2>(aside[i]));
    return beyond;
}

StateDir::~StateDir()
{
    Close();
}

// _fd ends at -1, so a second Close does nothing. Closing the descriptor drops the flock.
void StateDir::Close()
{
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
}

// On failure, any folder held before stays open and locked. The old folder is closed only once the
// new one is locked.
bool StateDir::Open(const std::string& dir, std::string* error)
{
    if (dir.empty()) {
        *error = "no folder named";
        return false;
    }
    // 0700 applies only when the folder is made here; an existing folder keeps its mode.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = Why("cannot make " + dir, errno);
        return false;
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = Why("cannot open " + dir, errno);
        return false;
    }
    // LOCK_NB makes a second store fail at once instead of waiting for the first one to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        *error = e == EWOULDBLOCK ? dir + " is in use by another tovik-configstore" : Why("cannot lock " + dir, e);
        return false;
    }
    Close();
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

// True while the path still names the folder held open, checked by the same device and inode.
// False once the folder was moved, removed or replaced, or when either stat fails.
bool StateDir::StillNamed() const
{
    struct stat held;
    struct stat named;
    return _fd >= 0 && ::fstat(_fd, &held) == 0 && ::stat(_dir.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Asks /proc where the held descriptor now lives. readlink writes no terminating NUL, so the
// returned length builds the string.
std::string StateDir::HeldPath() const
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(_fd)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : "an unknown place";
}

// Missing only for ENOENT. Any other open error, or an entry that is not a regular file, gives
// Failed.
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
    // Reading stops once bytes holds more than kMaxFileBytes. A larger file then comes back cut,
    // still as Read, and its size exceeds that limit by at most one buffer.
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

// Names are tried for n from 1 to 999: the bare stamp first, then the stamp with -n. The stamp is
// UTC to the second, so a second keep within one second gets -2.
StateDir::KeptAside StateDir::KeepAside(std::time_t now, std::string* error) const
{
    KeptAside kept;
    struct tm utc;
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = kAsidePrefix + std::string(stamp);
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        // A link first, so that no earlier file of that name is replaced.
        if (::linkat(_fd, kStateFileName, _fd, name.c_str(), 0) != 0) {
            if (errno == EEXIST)
                continue;
            // A folder or the like cannot be linked: renamed, unless taken.
            struct stat st;
            // Any entry of that name, even a dangling link, makes the name taken.
            if (::fstatat(_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            if (::renameat(_fd, kStateFileName, _fd, name.c_str()) != 0) {
                *error = Why("cannot rename it", errno);
                return kept;
            }
        } else if (::unlinkat(_fd, kStateFileName, 0) != 0) {
            *error = Why("cannot remove it after keeping it as " + name, errno);
            return kept;
        }
        kept.path = _dir + "/" + name;
        // Older ones are trimmed only after this one has its name. Their failures go into kept,
        // not into error.
        removeOlderKeptAside(name, kept);
        ::fsync(_fd);
        return kept;
    }
    *error = "every name for it is taken";
    return kept;
}

void StateDir::removeOlderKeptAside(const std::string& newest, KeptAside& kept) const
{
    const int fd = ::openat(_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // fdopendir takes over fd, and closedir closes it. The names read include . and .., which
    // AsideOrder rejects.
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        kept.notRemoved.push_back(Why("the older ones: cannot list " + _dir, errno));
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : KeptAsideBeyond(names, newest, kKeptAside)) {
        // A folder kept aside is not emptied: it stays, said.
        if (::unlinkat(_fd, name.c_str(), 0) == 0)
            kept.removed.push_back(_dir + "/" + name);
        else
            kept.notRemoved.push_back(Why(_dir + "/" + name, errno));
    }
}

// The state file holds either the whole old content or the whole new content, because the new
// bytes reach the disk under the .new name before the rename replaces the old file in one step.
bool StateDir::Replace(const std::string& bytes, std::string* error) const
{
    const std::string fresh = std::string(kStateFileName) + kNewSuffix;
    const int fd = _calls.OpenAt(_fd, fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = Why("cannot make " + _dir + "/" + fresh, errno);
        return false;
    }
    // What failed is said and the new file cleared away.
    const auto fail = [&](const std::string& what, int e, bool open) {
        *error = Why(what, e);
        if (open)
            _calls.Close(fd);
        _calls.UnlinkAt(_fd, fresh.c_str());
        return false;
    };
    size_t done = 0;
    // A short write goes on from where it stopped; EINTR is tried again.
    while (done < bytes.size()) {
        const ssize_t n = _calls.Write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("cannot write " + _dir + "/" + fresh, errno, true);
        done += size_t(n);
    }
    if (_calls.Fsync(fd) != 0)
        return fail("cannot flush " + _dir + "/" + fresh, errno, true);
    _calls.Close(fd);
    // fail is told the file is closed already, so it only removes the .new file.
    if (_calls.RenameAt(_fd, fresh.c_str(), kStateFileName) != 0)
        return fail("cannot rename " + fresh + " to " + kStateFileName, errno, false);
    // The rename itself reaches the disk with the folder.
    if (_calls.Fsync(_fd) != 0) {
        *error = Why("cannot flush " + _dir, errno);
        return false;
    }
    return true;
}

// The mark is an empty file whose existence and modification time are what count. O_TRUNC on an
// existing mark updates that time.
bool StateDir::MarkUnsaved(std::string* error) const
{
    const int fd = _calls.OpenAt(_fd, kUnsavedMarkName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = Why("cannot make " + _dir + "/" + kUnsavedMarkName, errno);
        return false;
    }
    _calls.Close(fd);
    _calls.Fsync(_fd);
    return true;
}

// Only a regular file counts: a link or a folder of that name is no mark.
bool StateDir::Unsaved(std::time_t* when) const
{
    struct stat st;
    if (::fstatat(_fd, kUnsavedMarkName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    *when = st.st_mtime;
    return true;
}

// The folder is flushed only when a mark was removed.
void StateDir::ClearUnsaved() const
{
    if (_calls.UnlinkAt(_fd, kUnsavedMarkName) == 0)
        _calls.Fsync(_fd);
}

} // namespace configstate
