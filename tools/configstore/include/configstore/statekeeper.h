// Keeps config 0's persisting values in a state folder across restarts:
// at start it takes what the state file holds into the store, and from
// then on writes the file again as those values change. It listens to the
// config only until it hears a change of a persisting value, and listens
// again just before it takes the store's values for the next write: a
// change made meanwhile is in those values, so a burst of sets costs the
// store one event per write, not one per set. A file that cannot
// be taken whole never stops the store: what it cannot give starts from
// its default, each reason and each value taken or not is said, the file
// is kept aside and the store's values written in its place. Each write
// goes where the next start will look: should the folder's path name
// another folder by then (the folder renamed, a link or another folder in
// its place), that is said and the store writes there instead (a file it
// finds there kept aside).
//
// What it acknowledges it keeps: a client's set of a persisting value waits
// (KeepClientSetsOf) until a write of the file holds it, and only then goes
// into the store and is answered as taken; the sets that come while a write
// is made go into the next one together. A write that fails refuses the
// sets that waited for it with the reason, and from then on clients' sets
// of the persisting values are refused at once, until a write succeeds
// again (tried every retry pause). No value a client was told is taken is
// ever given back. What a stop cannot write of this process's own sets is
// named at the stop, and the next start says that it was lost (a mark left
// in the folder).
#ifndef CONFIGSTORE_STATEKEEPER_H
#define CONFIGSTORE_STATEKEEPER_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "configstore/persistedvalues.h"
#include "configstore/statedir.h"
#include "configstore/statewriter.h"
#include "paramlink/config.h"

namespace configstate {

class StateKeeper : private ConfigEventListener {
public:
    // Takes the log's lines: errors (a file not taken whole, a failed
    // write) and the others.
    using Log = std::function<void(bool error, const std::string& line)>;
    // The steps of a save between which a test acts: listening again,
    // then the store's values taken for the file.
    enum class SaveStep { Listening, SnapshotTaken };
    using Watch = std::function<void(SaveStep)>;

    // The folder's file calls go through calls (a test's, to act at a
    // moment of a write).
    explicit StateKeeper(Log log, Watch watch = nullptr, FileCalls& calls = FileCalls::System());
    ~StateKeeper() override;
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

    // Locks dir, takes the state file into config (config 0 of this
    // process's store, its table filled) and starts watching it. False
    // with the reason in *error when the folder cannot be used.
    bool Start(const std::string& dir, Config* config, WritePace pace, std::string* error);
    // Writes what the store holds now when it differs from the file, and
    // stops watching; call it once clients can set nothing more. What it
    // cannot write is named in one line.
    void Stop();

    // The times the file was replaced.
    std::uint64_t FileWrites() const { return _fileWrites.load(); }

private:
    int IntegerChanged(eParam_t id, int value, timeval when) override;
    int StringChanged(eParam_t id, std::string& value, timeval when) override;
    int DataChanged(eParam_t id, std::string& bytes, timeval when) override;
    void changed(eParam_t id);

    // Takes the file; true when it must be written again (it was kept
    // aside).
    bool load();
    // Says what a file that is not whole gave and where it went.
    void sayNotWhole(ParsedState& state, const PersistedValues::Restored& restored);
    // Says which older files kept aside were removed, or could not be.
    void sayRemoved(const StateDir::KeptAside& kept);
    // Listens again when deaf, then writes, the clients' sets that wait
    // with the store's values, and settles those sets as the write went;
    // refuses or takes again the clients' sets of the persisting values
    // from then on. last: the stop's, the last one.
    bool save(std::string* error, bool last);
    // Whether clients' sets of the persisting values are refused: from a
    // failed write (why) until one succeeds.
    void refuseUnlessWritten(bool written, const std::string& why);
    // The values the store holds that the file does not, as a line names
    // them (a password's value not shown), and their count.
    std::string unsaved(size_t* count);
    // Says, at start, a mark that the last stop lost values.
    void sayUnsavedMark();
    // Writes the store's values, with sets in their places, when they
    // differ from the file's.
    bool write(std::string* error, const std::vector<SetToKeep>& sets = std::vector<SetToKeep>());
    // Holds the folder the path names now, saying once that it changed
    // (a state file found there is kept aside); false with the reason
    // when it cannot.
    bool follow(std::string* error);
    void watch(SaveStep step) const
    {
        if (_watch)
            _watch(step);
    }

    const Log _log;
    const Watch _watch;
    // Whether this listens to the config now (or is about to stop).
    std::atomic<bool> _listening{false};
    StateDir _dir;
    Config* _config = nullptr;
    std::unique_ptr<PersistedValues> _persisted;
    std::unique_ptr<StateWriter> _writer;
    // The bytes of the file as last written (or read whole) in the folder
    // held; only the writer's thread touches it once Start has returned.
    std::string _inFile;
    std::atomic<std::uint64_t> _fileWrites{0};
    // Whether the clients' sets of the persisting values are refused; the
    // writer's thread's once Start has returned.
    bool _refusing = false;
};

} // namespace configstate

#endif
