// The folder that holds the store's state file, "config0.state". One store
// uses it at a time (it holds a lock on the folder). The file is replaced
// whole: written to "config0.state.new", flushed to the disk, renamed over
// the file and the folder flushed, so a crash or a power cut at any moment
// leaves the old file or the new one, never a torn one. A file that cannot
// be read is kept beside it under another name.
#ifndef CONFIGSTORE_STATEDIR_H
#define CONFIGSTORE_STATEDIR_H

#include <ctime>
#include <string>

namespace configstate {

constexpr char kStateFileName[] = "config0.state";

class StateDir {
public:
    StateDir() = default;
    ~StateDir();
    StateDir(const StateDir&) = delete;
    StateDir& operator=(const StateDir&) = delete;

    // Opens the folder (made when missing, its parent must exist) and locks
    // it; false with the reason in *error, also when another store holds
    // it.
    bool Open(const std::string& dir, std::string* error);

    // The state file's path.
    std::string FilePath() const;

    enum class Read { Missing, Read, Failed };
    // The file's bytes (at most kMaxFileBytes + 1 are read); Failed with
    // the reason in *error when it is there but cannot be read (not a
    // regular file, a read error).
    Read ReadFile(std::string* bytes, std::string* error) const;

    // Renames the state file to "config0.state.bad-YYYYMMDD-HHMMSS" (UTC of
    // now; "-2", "-3", ... added when that name is taken); the new path, or
    // empty with the reason in *error.
    std::string KeepAside(std::time_t now, std::string* error) const;

    // Replaces the state file whole with bytes; false with the reason in
    // *error (the old file stays as it was).
    bool Replace(const std::string& bytes, std::string* error) const;

private:
    std::string _dir;
    int _fd = -1;
};

} // namespace configstate

#endif
