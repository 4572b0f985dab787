// Keeps a kind of log line to a few a second (one by default), so a flood
// of like events cannot flood the log; the next line counts the ones left
// out, and where none comes, Flush says the count once the second is over.
// Its seconds are read on a Clock.
// Two throttles, this and Portvane's LineThrottle
// (daemon/core/process/linethrottle.h), because they do different jobs: that one
// holds the last line due too early and says it, with the count, once the
// second is over, deciding on times its one thread gives it; this one lets
// several lines a second out, drops the rest to a count, writes through
// the library's log and is shared by threads, below the daemon and private
// to the library.
#ifndef PARAMLINK_LOGTHROTTLE_H
#define PARAMLINK_LOGTHROTTLE_H

#include <mutex>
#include <string>
#include <utility>

#include "wire/clock.h"
#include "wire/netutil.h"

namespace paramlink {

class LogThrottle {
public:
    explicit LogThrottle(unsigned linesPerSecond = 1, Clock clock = Clock())
        : _perSecond(linesPerSecond ? linesPerSecond : 1), _clock(std::move(clock))
    {
    }

    // Logs line now, or counts it when the second's lines went out
    // already; more words the count ("N more since the last line").
    void Log(const std::string& line, const char* more = "more since the last line")
    {
        unsigned long unlogged;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            const long long now = _clock.NowMs();
            if (!_secondMs || now - _secondMs >= 1000) {
                _secondMs = now;
                _logged = 0;
            }
            if (_logged >= _perSecond) {
                ++_unlogged;
                return;
            }
            ++_logged;
            unlogged = _unlogged;
            _unlogged = 0;
        }
        paramlink::Log(line + (unlogged ? " (" + std::to_string(unlogged) + " " + more + ")" : std::string()));
    }

    // For tests: the clock its seconds are read on from now.
    void SetClock(Clock clock)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _clock = std::move(clock);
    }

    // The count of the lines left out, as a line of its own ("N more since
    // the last line"), once their second is over and no later line said it;
    // nothing before. It counts as a line of the new second.
    void Flush(const char* more = "more since the last line")
    {
        unsigned long unlogged;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            const long long now = _clock.NowMs();
            if (!_unlogged || now - _secondMs < 1000)
                return;
            _secondMs = now;
            _logged = 1;
            unlogged = _unlogged;
            _unlogged = 0;
        }
        paramlink::Log(std::to_string(unlogged) + " " + more);
    }

    // The ms until Flush has a count to say (0: now); -1 when none is left
    // unsaid.
    long long FlushInMs() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_unlogged)
            return -1;
        const long long left = _secondMs + 1000 - _clock.NowMs();
        return left > 0 ? left : 0;
    }

private:
    const unsigned _perSecond;
    mutable std::mutex _mutex;
    Clock _clock;
    // When the second of the lines counted in _logged began.
    long long _secondMs = 0;
    unsigned _logged = 0;
    unsigned long _unlogged = 0;
};

} // namespace paramlink

#endif
