/*
 * Plays a converter behind a pty. Start opens the port and launches a thread running Impl::Run,
 * waits until that thread is in its loop, and only then creates the link. Run polls the master and
 * the stop pipe, feeds what it reads to a FrameSplitter and hands each complete frame to Serve.
 * Serve logs the command, consults the fault plan and the model under the mutex, then waits and
 * writes each planned step outside it. All of Impl's shared state is guarded by one mutex, and
 * `changed` is notified on each change so the Wait methods can block on counters and plug state. A
 * byte in the stop pipe ends every poll and wait of the thread.
 */
#include "convsim/simulator.h"

#include "convsim/framesplitter.h"
#include "convsim/ptyport.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace convsim {

namespace {

// Eleven bits per byte at 38400 baud come to about 286 µs per byte.
constexpr unsigned kBitsPerByte = 11; // start, 8 data, parity, stop
constexpr unsigned kBaud = 38400;
constexpr int kIdlePollMs = 100;
constexpr int kHangupPauseMs = 20;
// How long Start waits for the serving thread to run.
constexpr int kStartLimitMs = 60000;

using Clock = std::chrono::steady_clock;

// Milliseconds until `until`, rounded up: a wait never ends before its time.
int64_t MsUntil(Clock::time_point until)
{
    return std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
}

} // namespace

unsigned WireTimeUs(size_t bytes)
{
    // Rounds up to whole microseconds, with 64-bit arithmetic so large counts do not overflow.
    // Example: 10 bytes give 110,000,000 / 38400 = 2864.58, so 2865 µs.
    return unsigned((uint64_t(bytes) * kBitsPerByte * 1000000 + kBaud - 1) / kBaud);
}

struct Simulator::Impl {
    // `start` is the origin for NowMs, so log timestamps are milliseconds since construction.
    Impl(const Personality& p, int gap) : model(p), frameGapMs(gap), start(Clock::now()) {}

    int64_t NowMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    bool WaitStop(int64_t ms) const;
    void WriteAll(const Bytes& bytes);
    void Run();
    bool Serve(const Bytes& frame);
    void Unplug();

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    ConverterModel model;
    FaultPlan faults;
    std::deque<LogEntry> log;
    // Sum of request and answer sizes over the entries now in `log`, kept in step with trimming
    // and ClearLog.
    size_t logBytes = 0;
    // Nothing shown resets `commands` or `answered`, so they count across restarts. `commands`
    // counts every frame handed to Serve, including refused and unplugging ones. `answered` counts
    // only those whose steps were all waited for and written.
    uint64_t commands = 0;
    uint64_t answered = 0;
    uint64_t dropped = 0;
    std::function<void(const LogEntry&)> observer;
    PtyPort port;
    // True from a successful Start until Stop or an unplug fault.
    bool plugged = false;
    // The serving thread runs its loop: bytes written to the slave from now
    // on are read without waiting for a thread to be made and scheduled.
    bool serving = false;

    const int frameGapMs;
    const Clock::time_point start;
    // Read end polled by the thread, write end used by Stop; both stay -1 if pipe2 failed, and
    // Start then refuses.
    int stopPipe[2] = {-1, -1};
    std::thread thread;
};

// Returns true while a stop byte is pending. The byte is never read here, so every later check
// sees it too. With ms <= 0 it only peeks. After EINTR it polls again for the time left, and any
// other poll error counts as "no stop".
bool Simulator::Impl::WaitStop(int64_t ms) const
{
    pollfd p{stopPipe[0], POLLIN, 0};
    if (ms <= 0)
        return poll(&p, 1, 0) > 0;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const int64_t left = MsUntil(until);
        if (left <= 0)
            return false;
        const int r = poll(&p, 1, int(left));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

// Writes on the non-blocking master; an answer the other side does not take
// within the write limit, or a closed slave, loses the rest, as a line would.
void Simulator::Impl::WriteAll(const Bytes& bytes)
{
    // The deadline is set once for the whole answer, not per write.
    const int fd = port.MasterFd();
    size_t done = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(kWriteLimitMs);
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Errors other than EAGAIN, such as EIO when no process holds the slave, drop the rest of
        // the answer.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        const int64_t left = MsUntil(until);
        if (left <= 0)
            return;
        // Waits for room in the pty buffer, but a stop byte cuts the answer short.
        pollfd fds[2] = {{fd, POLLOUT, 0}, {stopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, int(left)) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
    }
}

void Simulator::Impl::Unplug()
{
    // The lock is needed because SlaveName and LinkPath read the port from other threads. Closing
    // the master hangs up the slave side.
    std::lock_guard<std::mutex> lock(mutex);
    port.Unlink();
    port.Close();
    plugged = false;
    changed.notify_all();
}

// Returns false when serving must end (stop or unplug).
bool Simulator::Impl::Serve(const Bytes& frame)
{
    WirePlan plan;
    LogEntry entry;
    bool wireTime = false;
    std::function<void(const LogEntry&)> notify;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Indexes start at 1 and go on across ClearLog.
        entry.index = ++commands;
        entry.code = frame[0];
        entry.bytes = frame;
        entry.atMs = NowMs();
        const FaultPlan::Firing firing = faults.Match(frame[0], RegisterAddress(frame));
        // A refused command leaves the converter as it was.
        Bytes answer;
        // The model handles the frame only when the fault does not refuse it, so a refused command
        // leaves the converter state untouched.
        if (!FaultPlan::Refuses(firing))
            answer = model.Handle(frame.data(), frame.size());
        plan = FaultPlan::Shape(frame[0], std::move(answer), firing);
        // The logged answer joins every step's bytes, even if a stop later cuts the writing short.
        for (const WireStep& s : plan.steps)
            entry.answer.insert(entry.answer.end(), s.bytes.begin(), s.bytes.end());
        // Read under the lock for each frame, so SetWireTime takes effect from the next command.
        wireTime = model.State().wireTime;
        log.push_back(entry);
        logBytes += entry.bytes.size() + entry.answer.size();
        // Drops the oldest entries until the count and the byte total fit. The newest entry is
        // kept even if it alone passes kMaxLogBytes.
        while (log.size() > kMaxLogEntries || (logBytes > kMaxLogBytes && log.size() > 1)) {
            logBytes -= log.front().bytes.size() + log.front().answer.size();
            log.pop_front();
        }
        // The observer is copied and called after the lock is released, so it may call Simulator
        // methods without deadlocking.
        notify = observer;
        changed.notify_all();
    }
    if (notify)
        notify(entry);
    // The command is logged and counted before the unplug, but no answer is written and `answered`
    // is not raised.
    if (plan.unplug) {
        Unplug();
        return false;
    }
    bool first = true;
    for (const WireStep& s : plan.steps) {
        int64_t waitMs = s.delayMs;
        if (wireTime) {
            // The first step also accounts for the request's own time on the line, since the pty
            // delivers it at once. Example: a 10-byte request with a one-step 205-byte answer
            // gives 215 bytes, 61589 µs, which rounds up to 62 ms.
            const size_t onWire = s.bytes.size() + (first ? frame.size() : 0);
            waitMs += (WireTimeUs(onWire) + 999) / 1000;
        }
        first = false;
        if (WaitStop(waitMs))
            return false;
        WriteAll(s.bytes);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++answered;
        changed.notify_all();
    }
    // A stop that arrives during the last write still ends serving.
    return !WaitStop(0);
}

void Simulator::Impl::Run()
{
    // A new splitter per run, so bytes left from an earlier session are never joined to new ones.
    FrameSplitter splitter(frameGapMs);
    uint8_t buf[4096];
    Bytes frame;
    // Copies the splitter's drop count under the lock so DroppedBytes can read it from other
    // threads.
    auto count = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        dropped = splitter.DroppedBytes();
    };
    {
        // Setting `serving` before the first poll is what Start waits for before it creates the
        // link.
        std::lock_guard<std::mutex> lock(mutex);
        serving = true;
        changed.notify_all();
    }
    for (;;) {
        int timeout = kIdlePollMs;
        // When the splitter gives a time (non-negative), poll wakes 1 ms after it, so Next can act
        // without waiting out the full 100 ms idle period.
        const int64_t stale = splitter.MsUntilStale(NowMs());
        if (stale >= 0 && stale + 1 < timeout)
            timeout = int(stale + 1);
        pollfd fds[2] = {{port.MasterFd(), POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        const int r = poll(fds, 2, timeout);
        if (r < 0 && errno != EINTR)
            return;
        // A stop takes priority over any input read in the same poll.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(port.MasterFd(), buf, sizeof buf);
            if (n > 0) {
                splitter.Feed(buf, size_t(n), NowMs());
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // No process has the slave open: nothing to serve.
                splitter.Reset();
                // The pause stops the loop from spinning while the hangup keeps being reported.
                if (WaitStop(kHangupPauseMs))
                    return;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            splitter.Reset();
            if (WaitStop(kHangupPauseMs))
                return;
        }
        // One read can complete several frames; each is served in turn.
        while (splitter.Next(frame, NowMs())) {
            if (!Serve(frame)) {
                count();
                return;
            }
        }
        count();
    }
}

Simulator::Simulator(const Personality& p, int frameGapMs) : _d(new Impl(p, frameGapMs))
{
    // The non-blocking pipe lets Stop's drain loop end once the pipe is empty, and lets the stop
    // write never block.
    if (pipe2(_d->stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        _d->stopPipe[0] = _d->stopPipe[1] = -1;
}

Simulator::~Simulator()
{
    // Stop joins the thread before the pipe is closed, so the thread never polls a closed
    // descriptor.
    Stop();
    for (int fd : _d->stopPipe)
        if (fd >= 0)
            ::close(fd);
}

bool Simulator::Start(const std::string& linkPath, std::string* error)
{
    if (_d->stopPipe[0] < 0) {
        if (error)
            *error = "no stop pipe";
        return false;
    }
    // Ends any earlier session, so Start can be called again on the same object.
    Stop();
    {
        std::lock_guard<std::mutex> lock(_d->mutex);
        // On failure Open has already filled in error.
        if (!_d->port.Open(error))
            return false;
        _d->serving = false;
    }
    // The link is the sign that the converter answers: it appears only once
    // the serving thread reads the line, however loaded the machine is.
    _d->thread = std::thread([this] { _d->Run(); });
    std::unique_lock<std::mutex> lock(_d->mutex);
    // The link is created only after this, so a client that finds the link can send right away.
    const bool serving = _d->changed.wait_for(lock, std::chrono::milliseconds(kStartLimitMs),
                                              [this] { return _d->serving; });
    // A failed Link keeps the message Link set; only a thread timeout writes its own message.
    if (!serving || (!linkPath.empty() && !_d->port.Link(linkPath, error))) {
        if (!serving && error)
            *error = "the serving thread did not start";
        // Stop takes the mutex and joins the thread, which needs the mutex too, so the lock must
        // be released first.
        lock.unlock();
        Stop();
        return false;
    }
    _d->plugged = true;
    _d->changed.notify_all();
    return true;
}

void Simulator::Stop()
{
    if (_d->thread.joinable()) {
        const char c = 1;
        (void)!::write(_d->stopPipe[1], &c, 1);
        _d->thread.join();
        // Draining after the join keeps the next Start's thread from seeing an old stop byte.
        char drain[16];
        while (::read(_d->stopPipe[0], drain, sizeof drain) > 0) {
        }
    }
    // Runs even with no thread, so it also clears up after an unplug fault or a failed Start.
    std::lock_guard<std::mutex> lock(_d->mutex);
    _d->port.Unlink();
    _d->port.Close();
    _d->plugged = false;
    _d->changed.notify_all();
}

bool Simulator::IsPlugged() const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    return _d->plugged;
}

bool Simulator::WaitUnplugged(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(_d->mutex);
    // Returns true at once if already unplugged, false on timeout.
    return _d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return !_d->plugged; });
}

std::string Simulator::SlaveName() const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    return _d->port.SlaveName();
}

std::string Simulator::LinkPath() const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    return _d->port.LinkPath();
}

void Simulator::AddFault(const Fault& f)
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    _d->faults.Add(f);
}

void Simulator::ClearFaults()
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    _d->faults.Clear();
}

unsigned Simulator::FaultFired(size_t index) const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    return _d->faults.Fired(index);
}

std::vector<LogEntry> Simulator::Log() const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    // A snapshot copy; entries logged later do not show up in it.
    return std::vector<LogEntry>(_d->log.begin(), _d->log.end());
}

void Simulator::ClearLog()
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    _d->log.clear();
    _d->logBytes = 0;
}

uint64_t Simulator::CommandCount() const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    return _d->commands;
}

bool Simulator::WaitForCommands(uint64_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(_d->mutex);
    return _d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return _d->commands >= count; });
}

bool Simulator::WaitForAnswers(uint64_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(_d->mutex);
    return _d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return _d->answered >= count; });
}

void Simulator::SetObserver(std::function<void(const LogEntry&)> observer)
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    _d->observer = std::move(observer);
}

Personality Simulator::State() const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    return _d->model.State();
}

void Simulator::SetWireTime(bool on)
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    _d->model.MutableState().wireTime = on;
}

Bytes Simulator::ConfigMemory(uint8_t fpga, uint8_t block) const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    const Bytes* m = _d->model.ConfigMemory(fpga, block);
    // An unknown FPGA or block gives an empty result.
    return m ? *m : Bytes();
}

Bytes Simulator::ReadRegisters(uint8_t iface, uint8_t dev, uint32_t addr, size_t count) const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    return _d->model.ReadRegisters(iface, dev, addr, count);
}

bool Simulator::WriteRegisters(uint8_t iface, uint8_t dev, uint32_t addr, const Bytes& data)
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    return _d->model.WriteRegisters(iface, dev, addr, data.data(), data.size());
}

std::vector<FirmwareImage> Simulator::FirmwareImages() const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    return _d->model.FirmwareImages();
}

uint64_t Simulator::DroppedBytes() const
{
    std::lock_guard<std::mutex> lock(_d->mutex);
    return _d->dropped;
}

} // namespace convsim
