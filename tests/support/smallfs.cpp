/*
 * Mounts a tmpfs of a given size on a folder inside a mount namespace of the calling thread's own.
 * Fill takes the space left with one file of 4 KB pages, written until a write fails, and Free
 * deletes that file. Fill and Free use the folder that a successful Mount recorded. The destructor
 * detaches the mount lazily, and only when one was made.
 */
#include "smallfs.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tovik {
namespace test {

namespace {

// The filler file's name, relative to the mounted folder.
const char kFiller[] = "/small-fs-filler";

} // namespace

SmallFileSystem::~SmallFileSystem()
{
    if (!_dir.empty())
        ::umount2(_dir.c_str(), MNT_DETACH);
}

bool SmallFileSystem::Mount(const std::string& dir, size_t kilobytes, std::string* why)
{
    // Unsharing the namespace takes the thread's file-system state with it,
    // which threads may share: allowed for the calling thread alone.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = std::string("no mount namespace of its own: ") + std::strerror(errno);
        return false;
    }
    // A folder that already exists is used as it is.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot make " + dir + ": " + std::strerror(errno);
        return false;
    }
    // Example: kilobytes 8 gives "size=8k,mode=0700".
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0700";
    if (::mount("tovik-small", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        *why = "cannot mount a " + std::to_string(kilobytes) + " KB tmpfs on " + dir + ": " + std::strerror(errno);
        return false;
    }
    // Recorded only on success, so the destructor detaches only a mount this object made.
    _dir = dir;
    return true;
}

void SmallFileSystem::Fill()
{
    // Opened for appending, so a second Fill adds to the filler instead of truncating it and
    // freeing space.
    std::ofstream fill(_dir + kFiller, std::ios::binary | std::ios::app);
    const std::string page(4096, 'x');
    // Each page is flushed, so the loop stops at the first write or flush that fails.
    while (fill.write(page.data(), std::streamsize(page.size())) && fill.flush()) {
    }
}

void SmallFileSystem::Free()
{
    ::unlink((_dir + kFiller).c_str());
}

} // namespace test
} // namespace tovik
