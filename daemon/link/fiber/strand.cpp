#include "fiber/strand.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <poll.h>

#include "base/daemonclock.h"
#include "fiber/due.h"
#include "fiber/fiber.h"
#include "fiber/rules.h"
#include "fiber/wait.h"

namespace fiber {

namespace {

// Every strand alive, for a drive; main thread only.
std::vector<Strand*>& Live()
{
    static std::vector<Strand*> live;
    return live;
}

// Fibers between tasks, kept with their stacks.
constexpr std::size_t kFibersKept = 8;
std::vector<std::unique_ptr<Fiber>>& Kept()
{
    // Never destroyed: no fiber is switched into once the process ends.
    static auto* kept = new std::vector<std::unique_ptr<Fiber>>;
    return *kept;
}

std::unique_ptr<Fiber> TakeFiber()
{
    if (Kept().empty())
        return std::make_unique<Fiber>();
    std::unique_ptr<Fiber> fiber = std::move(Kept().back());
    Kept().pop_back();
    return fiber;
}

void GiveFiber(std::unique_ptr<Fiber> fiber)
{
    if (Kept().size() < kFibersKept)
        Kept().push_back(std::move(fiber));
}

// What is there now on fd: poll() without waiting.
int ReadyNow(int fd, short events)
{
    if (fd < 0)
        return 0;
    struct pollfd ready = {fd, events, 0};
    return ::poll(&ready, 1, 0) > 0 ? ready.revents : 0;
}

} // namespace

// Resumes the strands from the event loop: a notifier per descriptor and
// kind of readiness, kept on between waits (a wait costs the event loop no
// registration), and one timer at the earliest deadline of the waits,
// left running when a wait ends sooner. It lives as long as the process;
// the strands tell it when they go, the descriptors when they close.
class Pump : public QObject {
public:
    static Pump& Get()
    {
        static Pump* pump = new Pump;
        return *pump;
    }

    void Watch(Strand* strand, int fd, short events)
    {
        const Key key = KeyOf(fd, events);
        QSocketNotifier*& notifier = _notifiers[key];
        if (!notifier) {
            notifier = new Notifier(fd, events, key, *this);
        } else if (!notifier->isEnabled()) {
            notifier->setEnabled(true);
        }
        _watchers.insert(key, strand);
    }
    void Unwatch(int fd, short events) { _watchers.remove(KeyOf(fd, events)); }
    // The descriptor closes: its notifiers go first.
    void Closing(int fd)
    {
        for (Key key : {KeyOf(fd, POLLIN), KeyOf(fd, POLLOUT)}) {
            _watchers.remove(key);
            if (QSocketNotifier* notifier = _notifiers.take(key)) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        }
    }
    // The strand waits until deadline (monotonic ms).
    void Deadline(Strand* strand, long long deadline)
    {
        _deadlines.insert(strand, deadline);
        if (_timerId == 0 || deadline < _timerDue)
            StartTimer(deadline);
    }
    void NoDeadline(Strand* strand) { _deadlines.remove(strand); }
    // The strand goes: nothing of it stays armed.
    void Forget(Strand* strand)
    {
        _deadlines.remove(strand);
        for (auto it = _watchers.begin(); it != _watchers.end();)
            it = it.value() == strand ? _watchers.erase(it) : it + 1;
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        StopTimer();
        const long long now = DaemonClock::MonotonicMs();
        std::vector<std::weak_ptr<Strand>> due;
        for (auto it = _deadlines.constBegin(); it != _deadlines.constEnd(); ++it)
            if (it.value() <= now)
                due.push_back(it.key()->weak_from_this());
        for (const std::weak_ptr<Strand>& weak : due)
            if (std::shared_ptr<Strand> held = weak.lock())
                held->ResumeIfDue(0, now);
        // The earliest of what waits now, the waits the resumed tasks began
        // among them.
        if (!_deadlines.isEmpty())
            StartTimer(*std::min_element(_deadlines.constBegin(), _deadlines.constEnd()));
        else if (_timerId != 0)
            StopTimer();
    }

private:
    using Key = qint64;
    static Key KeyOf(int fd, short events) { return (Key(fd) << 1) | ((events & POLLOUT) ? 1 : 0); }
    // A descriptor's readiness goes straight to the pump, not through a
    // signal.
    class Notifier : public QSocketNotifier {
    public:
        Notifier(int fd, short events, Key key, Pump& pump)
            : QSocketNotifier(fd, (events & POLLOUT) ? Write : Read, &pump), _key(key), _pump(pump)
        {
        }

    protected:
        bool event(QEvent* event) override
        {
            if (event->type() != QEvent::SockAct)
                return QSocketNotifier::event(event);
            _pump.Came(_key);
            return true;
        }

    private:
        const Key _key;
        Pump& _pump;
    };
    void StopTimer()
    {
        killTimer(_timerId);
        _timerId = 0;
    }
    void StartTimer(long long deadline)
    {
        if (_timerId != 0)
            killTimer(_timerId);
        const long long ms = std::min<long long>(std::max(0LL, deadline - DaemonClock::MonotonicMs()), 24LL * 3600 * 1000);
        _timerId = startTimer(int(ms), Qt::PreciseTimer);
        _timerDue = deadline;
    }
    void Came(Key key)
    {
        Strand* strand = _watchers.value(key);
        // Bytes nobody waits for: nothing is said until a wait comes.
        if (!strand) {
            if (QSocketNotifier* notifier = _notifiers.value(key))
                notifier->setEnabled(false);
            return;
        }
        if (std::shared_ptr<Strand> held = strand->weak_from_this().lock())
            held->ResumeIfDue((key & 1) ? POLLOUT : POLLIN, DaemonClock::MonotonicMs());
    }

    QHash<Key, QSocketNotifier*> _notifiers;
    QHash<Key, Strand*> _watchers;
    QHash<Strand*, long long> _deadlines;
    int _timerId = 0;
    long long _timerDue = 0;
};

void Closing(int fd)
{
    if (QCoreApplication::instance())
        Pump::Get().Closing(fd);
}

std::shared_ptr<Strand> Strand::Make()
{
    return std::shared_ptr<Strand>(new Strand);
}

Strand::Strand()
{
    Live().push_back(this);
}

Strand::~Strand()
{
    // A task left inside would keep what it holds on its stack: it ends,
    // every wait at once, which only the thread's own stack can make it do.
    if (_fiber) {
        Check(!InFiber(), rule::kStrandDestroyedWithTask);
        _cancelled = true;
        _fiber->SetCancelled(true);
        while (_fiber->Suspended())
            _fiber->Resume(0);
    }
    if (_armed)
        Pump::Get().Forget(this);
    Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end());
}

bool Strand::InFiber()
{
    return Fiber::Current() != nullptr;
}

bool Strand::Idle() const
{
    return !_fiber && _tasks.empty();
}

bool Strand::IsCurrent() const
{
    return _fiber && Fiber::Current() == _fiber.get();
}

void Strand::Post(Task task)
{
    _tasks.push_back(std::move(task));
    // A task inside: the next in turn once it returned.
    if (_fiber)
        return;
    if (InFiber())
        QueueRun();
    else
        Run();
}

void Strand::QueueRun()
{
    if (_runQueued)
        return;
    _runQueued = true;
    std::weak_ptr<Strand> weak = weak_from_this();
    QMetaObject::invokeMethod(
        &Pump::Get(),
        [weak] {
            if (std::shared_ptr<Strand> strand = weak.lock()) {
                strand->_runQueued = false;
                if (!strand->_fiber)
                    strand->Run();
            }
        },
        Qt::QueuedConnection);
}

void Strand::Run()
{
    Check(!InFiber(), rule::kResumedInsideFiber);
    std::shared_ptr<Strand> held = shared_from_this();
    while (!_fiber || !_fiber->Suspended()) {
        if (_tasks.empty()) {
            if (_fiber)
                GiveFiber(std::move(_fiber));
            return;
        }
        Task task = std::move(_tasks.front());
        _tasks.pop_front();
        if (!_fiber)
            _fiber = TakeFiber();
        _fiber->SetCancelled(_cancelled);
        if (!_fiber->Run(std::move(task))) {
            Arm();
            return;
        }
    }
}

void Strand::Resume(int revents)
{
    Check(!InFiber(), rule::kResumedInsideFiber);
    Check(Waiting(), rule::kResumedNotWaiting);
    std::shared_ptr<Strand> held = shared_from_this();
    Disarm();
    if (!_fiber->Resume(revents)) {
        Arm();
        return;
    }
    Run();
}

bool Strand::Waiting() const
{
    return _fiber && _fiber->Suspended();
}

long long Strand::DueMs() const
{
    return fiber::DueMs(_fiber->Waiting(), _cancelled, ReadsEndMs());
}

bool Strand::ResumeIfDue(int revents, long long nowMs)
{
    if (!Waiting() || !Due(DueMs(), revents, nowMs))
        return false;
    const Wait& wait = _fiber->Waiting();
    Resume(revents != 0 ? revents : ReadyNow(wait.fd, wait.events));
    return true;
}

void Strand::Arm()
{
    ++_waits;
    _armed = true;
    const Wait& wait = _fiber->Waiting();
    Pump& pump = Pump::Get();
    if (wait.fd >= 0) {
        pump.Watch(this, wait.fd, wait.events);
        _armedFd = wait.fd;
        _armedEvents = wait.events;
    }
    const long long due = DueMs();
    if (due >= 0)
        pump.Deadline(this, due);
}

void Strand::Disarm()
{
    if (!_armed)
        return;
    _armed = false;
    Pump& pump = Pump::Get();
    if (_armedFd >= 0)
        pump.Unwatch(_armedFd, _armedEvents);
    _armedFd = -1;
    pump.NoDeadline(this);
}

void Strand::Drain()
{
    if (IsCurrent())
        return;
    Check(!InFiber(), rule::kDrainedInsideOtherTask);
    if (!Idle())
        DriveUntil([this] { return Idle(); });
}

void Strand::Cancel()
{
    _cancelled = true;
    if (!_fiber)
        return;
    _fiber->SetCancelled(true);
    if (!Waiting())
        return;
    // Its wait is due now: from inside a fiber the event loop resumes it.
    if (InFiber())
        Pump::Get().Deadline(this, DueMs());
    else
        ResumeIfDue(0, DaemonClock::MonotonicMs());
}

bool Strand::DriveUntil(const std::function<bool()>& done, long long deadlineMs)
{
    Check(!InFiber(), rule::kDrivenInsideFiber);
    struct Polled {
        std::shared_ptr<Strand> strand;
        unsigned wait;
        int index;
    };
    for (;;) {
        if (done())
            return true;
        std::vector<std::shared_ptr<Strand>> live;
        for (Strand* strand : Live())
            if (std::shared_ptr<Strand> held = strand->weak_from_this().lock())
                live.push_back(std::move(held));
        for (const std::shared_ptr<Strand>& strand : live)
            if (!strand->_fiber && !strand->_tasks.empty())
                strand->Run();
        if (done())
            return true;

        std::vector<struct pollfd> fds;
        std::vector<Polled> polled;
        long long now = DaemonClock::MonotonicMs();
        long long first = deadlineMs;
        for (const std::shared_ptr<Strand>& strand : live) {
            if (!strand->Waiting())
                continue;
            const Wait& wait = strand->_fiber->Waiting();
            Polled p{strand, strand->_waits, -1};
            if (wait.fd >= 0) {
                p.index = int(fds.size());
                fds.push_back({wait.fd, wait.events, 0});
            }
            const long long due = strand->DueMs();
            if (due >= 0 && (first < 0 || due < first))
                first = due;
            polled.push_back(std::move(p));
        }
        if (polled.empty())
            return done();
        const int timeout = first < 0 ? -1 : int(std::min<long long>(std::max(0LL, first - now), 3600000));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            return done();
        now = DaemonClock::MonotonicMs();
        for (Polled& p : polled) {
            Strand& strand = *p.strand;
            if (strand._waits == p.wait)
                strand.ResumeIfDue(p.index >= 0 ? fds[std::size_t(p.index)].revents : 0, now);
        }
        if (deadlineMs >= 0 && now >= deadlineMs)
            return done();
    }
}

} // namespace fiber
