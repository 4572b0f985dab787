// The folder that holds the store's state file, "config0.state". One store
// uses it at a time (it holds a lock on the folder). The file is replaced
// whole: written to "config0.state.new", flushed to the disk, renamed over
// the file and the folder flushed, so a crash or a power cut at any moment
// leaves the old file or the new one, never a torn one. A file that cannot
// be read is kept beside it under another name, the newest few of them.
#ifndef CONFIGSTORE_STATEDIR_H
#define CONFIGSTORE_STATEDIR_H

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "configstore/filecalls.h"

namespace configstate {

constexpr char kStateFileName[] = "config0.state";
constexpr char kUnsavedMarkName[] = "config0.state.unsaved";
// Files kept aside beyond this many are removed, the oldest first.
constexpr size_t kKeptAside = 5;

// Of the names in a state folder, those of files kept aside (by
// KeepAside's names) past the newest keep of them, oldest first; newest,
// the one just kept, is never among them whatever the clock said.
std::vector<std::string> KeptAsideBeyond(const std::vector<std::string>& names, const std::string& newest,
                                         size_t keep);

class StateDir {
public:
    explicit StateDir(FileCalls& calls = FileCalls::System()) : _calls(calls) {}
    ~StateDir();
    StateDir(const StateDir&) = delete;
    StateDir& operator=(const StateDir&) = delete;

    // Opens the folder (made when missing, its parent must exist) and locks
    // it; false with the reason in *error, also when another store holds
    // it.
    bool Open(const std::string& dir, std::string* error);
    // Lets the folder and its lock go; Open may take one again.
    void Close();
    bool IsOpen() const { return _fd >= 0; }

    // The folder's path as Open was given it, and the state file's.
    const std::string& Path() const { return _dir; }
    std::string FilePath() const;

    // Whether the folder held is still the one its path names: the path
    // looked up afresh, a link followed, as the next start looks it up.
    bool StillNamed() const;
    // Where the folder held is now, as the system tells it.
    std::string HeldPath() const;

    enum class Read { Missing, Read, Failed };
    // The file's bytes (at most kMaxFileBytes + 1 are read); Failed with
    // the reason in *error when it is there but cannot be read (not a
    // regular file, a read error).
    Read ReadFile(std::string* bytes, std::string* error) const;

    struct KeptAside {
        // Empty when the file could not be kept aside.
        std::string path;
        // The older files kept aside that were removed, and those that
        // could not be (with the reason).
        std::vector<std::string> removed;
        std::vector<std::string> notRemoved;
    };
    // Renames the state file to "config0.state.bad-YYYYMMDD-HHMMSS" (UTC of
    // now; "-2", "-3", ... added when that name is taken), then removes the
    // files kept aside past the newest kKeptAside; the reason in *error
    // when it cannot be kept aside.
    KeptAside KeepAside(std::time_t now, std::string* error) const;

    // Replaces the state file whole with bytes; false with the reason in
    // *error (the old file stays as it was).
    bool Replace(const std::string& bytes, std::string* error) const;

    // The mark a stop leaves when it could not write values it had
    // acknowledged, for the next start to say: an empty file,
    // "config0.state.unsaved", which needs a name but no room on a full
    // disk. False with the reason when it cannot be made.
    bool MarkUnsaved(std::string* error) const;
    // Whether the mark is there, and the time it was made.
    bool Unsaved(std::time_t* when) const;
    void ClearUnsaved() const;

private:
    void removeOlderKeptAside(const std::string& newest, KeptAside& kept) const;

    FileCalls& _calls;
    std::string _dir;
    int _fd = -1;
};

} // namespace configstate

#endif
