// A file system of a few KB for a test to fill: a tmpfs mounted on a
// folder in a mount namespace of the calling thread's own, which the
// programs it starts afterwards inherit and which goes with the process
// whatever becomes of the test. Needs root.
#ifndef TOVIK_TEST_SMALLFS_H
#define TOVIK_TEST_SMALLFS_H

#include <cstddef>
#include <string>

namespace tovik {
namespace test {

class SmallFileSystem {
public:
    SmallFileSystem() = default;
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Mounts kilobytes of tmpfs on dir (made when missing); false with the
    // reason in *why when it cannot (not root, no mount namespace).
    bool Mount(const std::string& dir, size_t kilobytes, std::string* why);
    // Takes every byte left with one file of its own, or gives them back.
    void Fill();
    void Free();

private:
    std::string _dir;
};

} // namespace test
} // namespace tovik

#endif
