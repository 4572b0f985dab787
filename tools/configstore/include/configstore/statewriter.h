// Writes the state file on a thread of its own whenever a persisting value
// changed: the first change after a quiet spell at once, later ones at most
// one write per gap (changes meanwhile go into that one write), so a value
// is in the file within the gap and a write's time of its change, and a
// burst of sets costs a few writes. Clients' sets that wait to be kept are
// written at once, whatever the gap: those that come while a write is made
// go into the next one together. A failed write is tried again after a
// longer pause, and once more at Stop; it is said when its reason changes,
// and the failure of Stop's save always. save is given the whole job: it
// reads the store's values and the sets that wait itself, so a change
// whose event is late is written all the same.
#ifndef CONFIGSTORE_STATEWRITER_H
#define CONFIGSTORE_STATEWRITER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace configstate {

// When the next write may start, as a decision over the last one.
struct WritePace {
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds gap;
    std::chrono::milliseconds retry;
    // The earliest start of a write after one that started at lastStart
    // (none yet: Clock::time_point()) and succeeded or not.
    Clock::time_point Earliest(Clock::time_point lastStart, bool lastFailed) const;
};

class StateWriter {
public:
    // save writes the file as the store holds it now, false with the reason
    // in *error; last tells Stop's save, after which none comes. say takes
    // the lines about failed writes and the first one that succeeds after
    // them.
    using Save = std::function<bool(std::string* error, bool last)>;
    using Say = std::function<void(bool failed, const std::string& line)>;

    StateWriter(Save save, Say say, WritePace pace);
    ~StateWriter();
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    // A persisting value changed (any thread, never waits for a write).
    void Changed();
    // A client's set waits to be kept: a write at once (any thread, never
    // waits for a write).
    void SetsWait();
    // Saves once more, at once, then ends the thread (a save of what the
    // file holds already writes nothing).
    void Stop();

    // Writes made, and writes that succeeded.
    std::uint64_t Writes() const;
    std::uint64_t Written() const;

private:
    void run();

    const Save _save;
    const Say _say;
    const WritePace _pace;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    // Under _mutex: a change is not in the file yet; a set waits to be
    // kept; Stop was called.
    bool _dirty = false;
    bool _waiting = false;
    bool _stopping = false;
    std::uint64_t _writes = 0;
    std::uint64_t _written = 0;
    std::thread _thread;
};

} // namespace configstate

#endif
