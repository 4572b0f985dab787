// A stop signal is taken at once on a thread of its own, whatever the main
// thread is doing: the action given runs there with the signal's time, and
// the main thread hears of it once, first thing when it runs its events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>

#include "base/daemonclock.h"
#include "stopsignals.h"
#include "stopview.h"

namespace {

TEST(StopSignalsTest, TheSignalIsTakenWhileTheMainThreadIsBusy)
{
    std::mutex mutex;
    std::condition_variable taken;
    qint64 atSignal = -1;
    int calls = 0;
    std::unique_ptr<StopSignals> stop(new StopSignals([&](qint64 at) {
        std::lock_guard<std::mutex> lock(mutex);
        atSignal = at;
        ++calls;
        taken.notify_all();
    }));
    ASSERT_TRUE(stop->IsInstalled());
    QList<qint64> arrived;
    QObject::connect(stop.get(), &StopSignals::Arrived, [&](qint64 at) { arrived.append(at); });
    EXPECT_FALSE(StopView().Stopping());

    const qint64 before = DaemonClock::MonotonicMs();
    ::raise(SIGTERM);
    {
        // The main thread runs no event meanwhile.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(taken.wait_for(lock, std::chrono::seconds(30), [&] { return calls > 0; }));
    }
    EXPECT_TRUE(StopView().Stopping());
    EXPECT_GE(atSignal, before);
    EXPECT_LE(atSignal, DaemonClock::MonotonicMs());
    EXPECT_TRUE(arrived.isEmpty());

    // A second signal: the stop runs once. The main thread hears of the
    // first when it runs its events (the signals' thread posts it after the
    // action); the signals' thread has read the second once it is ended.
    ::raise(SIGINT);
    QDeadlineTimer bound(30000);
    while (arrived.isEmpty() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    stop.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived, QList<qint64>{atSignal});
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(calls, 1);
}

// A stop signal that comes while the process starts, before the handlers
// are installed, waits for them instead of ending the process, and is then
// taken as any other.
TEST(StopSignalsTest, ASignalHeldAtTheStartIsTakenOnceTheHandlersAreInstalled)
{
    StopSignals::Hold();
    ::raise(SIGTERM);
    std::mutex mutex;
    std::condition_variable taken;
    int calls = 0;
    std::unique_ptr<StopSignals> stop(new StopSignals([&](qint64) {
        std::lock_guard<std::mutex> lock(mutex);
        ++calls;
        taken.notify_all();
    }));
    ASSERT_TRUE(stop->IsInstalled());
    QList<qint64> arrived;
    QObject::connect(stop.get(), &StopSignals::Arrived, [&](qint64 at) { arrived.append(at); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(taken.wait_for(lock, std::chrono::seconds(30), [&] { return calls > 0; }));
    }
    EXPECT_TRUE(StopView().Stopping());
    QDeadlineTimer bound(30000);
    while (arrived.isEmpty() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(arrived.size(), 1);
}

} // namespace
