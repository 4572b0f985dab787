// SIGTERM and SIGINT stop the daemon. A thread of its own waits for them,
// so what must not wait for the main thread (a converter's command or a
// store that hangs may hold it for seconds) is done at the signal: the
// time is taken and the given action runs there (clients' sets refused);
// then the main thread hears it first thing (Arrived) and runs the stop.
// Work already queued on the main thread that the stop does in its own
// time asks a StopView (stopview.h) and leaves it to the stop.
#ifndef PORTVANE_STOPSIGNALS_H
#define PORTVANE_STOPSIGNALS_H

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

class StopSignals : public QObject {
    Q_OBJECT
public:
    // One per process; installs the handlers, then takes a signal held
    // until then. atSignal runs on the signals' thread as a signal comes,
    // given when it came (DaemonClock's monotonic ms).
    explicit StopSignals(std::function<void(qint64 signalledMs)> atSignal = nullptr, QObject* parent = nullptr);
    ~StopSignals() override;

    // From now until StopSignals is made, a stop signal waits for it
    // rather than ending the process: the first thing the process does,
    // before any thread is started.
    static void Hold();

    bool IsInstalled() const { return _thread.joinable(); }

signals:
    // On the main thread, before the work already queued there, once per
    // signal: the first signal's time.
    void Arrived(qint64 signalledMs);

protected:
    bool event(QEvent* e) override;

private:
    friend class StopView;
    // Whether a stop signal came while they are installed (any thread).
    static bool Came();
    static void Handler(int signal);
    void Wait();

    std::function<void(qint64)> _atSignal;
    std::atomic<qint64> _signalledMs{-1};
    std::thread _thread;
};

#endif
