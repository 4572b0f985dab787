#include "configstore/statewriter.h"

namespace configstate {

WritePace::Clock::time_point WritePace::Earliest(Clock::time_point lastStart, bool lastFailed) const
{
    if (lastStart == Clock::time_point())
        return lastStart;
    return lastStart + (lastFailed ? retry : gap);
}

StateWriter::StateWriter(Save save, Say say, WritePace pace)
    : _save(std::move(save)), _say(std::move(say)), _pace(pace), _thread([this] { run(); })
{
}

StateWriter::~StateWriter()
{
    Stop();
}

void StateWriter::Changed()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_dirty)
            return;
        _dirty = true;
    }
    _wake.notify_one();
}

void StateWriter::SetsWait()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_waiting)
            return;
        _waiting = true;
    }
    _wake.notify_one();
}

void StateWriter::Stop()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A change whose event has not come yet is in the store all the
        // same: one last save takes it.
        _stopping = true;
        _dirty = true;
    }
    _wake.notify_one();
    if (_thread.joinable())
        _thread.join();
}

std::uint64_t StateWriter::Writes() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _writes;
}

std::uint64_t StateWriter::Written() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _written;
}

void StateWriter::run()
{
    WritePace::Clock::time_point lastStart;
    bool lastFailed = false;
    std::string lastError;
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _dirty || _waiting || _stopping; });
        if (!_dirty && !_waiting)
            return;
        // Changes that come meanwhile go into this write; a set that waits
        // to be kept, or Stop, cuts the pause short.
        _wake.wait_until(lock, _pace.Earliest(lastStart, lastFailed), [this] { return _stopping || _waiting; });
        const bool last = _stopping;
        _dirty = false;
        _waiting = false;
        ++_writes;
        lastStart = WritePace::Clock::now();
        lock.unlock();
        std::string error;
        const bool ok = _save(&error, last);
        // A failure is said when its reason changes, and always at the
        // last save: what it could not write is lost then.
        if (!ok && (error != lastError || last))
            _say(true, error);
        else if (ok && lastFailed)
            _say(false, "written again");
        lock.lock();
        lastFailed = !ok;
        lastError = ok ? std::string() : error;
        if (ok)
            ++_written;
        else
            _dirty = true;
        if (last)
            return;
    }
}

} // namespace configstate
