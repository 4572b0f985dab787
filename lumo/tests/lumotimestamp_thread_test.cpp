// LumoTimeStamp as a Qt meta type: registration by name, QVariant transport
// and delivery through a queued connection to an object on another thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QVariant>

#include "lumo/lumotimestamp.h"

namespace {

// Pairs a timestamp's seconds and microseconds, so gtest compares and prints both fields in one
// check.
typedef std::pair<std::int32_t, std::int32_t> Pair;

// Reads the two public fields as they are held, so a value such as 1500000 microseconds comes back
// unchanged.
Pair threadFields(const LumoTimeStamp& t)
{
    return Pair(t.seconds, t.microseconds);
}

TEST(LumoTimeStampMetaType, NameResolves)
{
    // The returned id must be a user type id, the same on a second call, and the id that the name
    // lookup and qMetaTypeId both give.
    const int id = Lumo::registerTimeStampMetaType();
    EXPECT_GE(id, int(QMetaType::User));
    EXPECT_EQ(Lumo::registerTimeStampMetaType(), id); // registering again is harmless
    EXPECT_EQ(QMetaType::type("LumoTimeStamp"), id);
    EXPECT_STREQ(QMetaType::typeName(id), "LumoTimeStamp");
    EXPECT_EQ(qMetaTypeId<LumoTimeStamp>(), id);
    EXPECT_TRUE(QMetaType::isRegistered(id));
}

TEST(LumoTimeStampMetaType, MetaTypeConstructsAndCopies)
{
    const int id = Lumo::registerTimeStampMetaType();
    // With no source pointer, create default-constructs the value, which must hold (0, 0); destroy
    // takes the same id to release it.
    void* fresh = QMetaType::create(id);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(threadFields(*static_cast<LumoTimeStamp*>(fresh)), Pair(0, 0));
    QMetaType::destroy(id, fresh);

    const LumoTimeStamp source(-2, 1500000);
    // With a source pointer, create copy-constructs; -2 and 1500000 must survive the copy
    // unchanged.
    void* copy = QMetaType::create(id, &source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(threadFields(*static_cast<LumoTimeStamp*>(copy)), Pair(-2, 1500000));
    QMetaType::destroy(id, copy);
}

TEST(LumoTimeStampMetaType, TravelsInsideQVariant)
{
    Lumo::registerTimeStampMetaType();
    // fromValue stores the value under the registered user type, so userType and typeName match
    // the registration.
    const QVariant v = QVariant::fromValue(LumoTimeStamp(-2, 500000));
    EXPECT_EQ(v.userType(), QMetaType::type("LumoTimeStamp"));
    EXPECT_STREQ(v.typeName(), "LumoTimeStamp");
    ASSERT_TRUE(v.canConvert<LumoTimeStamp>());
    EXPECT_EQ(threadFields(v.value<LumoTimeStamp>()), Pair(-2, 500000));
    const QVariant copy = v; // shared copy
    EXPECT_EQ(threadFields(copy.value<LumoTimeStamp>()), Pair(-2, 500000));
}

} // namespace

// A sender on the test's thread and a receiver on a worker thread with its
// own event loop, connected like the daemon's parameter-change signal.
class StampSender : public QObject {
    Q_OBJECT
signals:
    // A queued connection copies each argument into an event, so LumoTimeStamp must be registered
    // as a meta type before anything is emitted.
    void paramValueChanged(quint32 id, QVariant value, LumoTimeStamp stamp);
};

class StampReceiver : public QObject {
    Q_OBJECT
public:
    // One slot call as seen on the receiving side; thread is QThread::currentThread() at the time
    // of the call, which lets the test check that the slot ran on the worker.
    struct Arrival {
        quint32 id;
        QVariant value;
        LumoTimeStamp stamp;
        QThread* thread;
    };

    // Released once per setParam call, so the test can wait for stamps.size() permits.
    QSemaphore arrived;

    // Moves the recorded list out under the mutex; the test calls it once, after the worker has
    // stopped.
    std::vector<Arrival> takeArrivals()
    {
        QMutexLocker lock(&_mutex);
        return std::move(_arrivals);
    }

public slots:
    // Runs on the worker thread. The entry is added under the lock, and the semaphore is released
    // only after the lock is dropped, so a waiter that wakes finds the entry already stored.
    void setParam(quint32 id, QVariant value, LumoTimeStamp stamp)
    {
        {
            QMutexLocker lock(&_mutex);
            _arrivals.push_back(Arrival{id, value, stamp, QThread::currentThread()});
        }
        arrived.release();
    }

private:
    // Guards _arrivals between setParam on the worker and takeArrivals on the test thread.
    QMutex _mutex;
    std::vector<Arrival> _arrivals;
};

namespace {

TEST(LumoTimeStampMetaType, QueuedAcrossThreads)
{
    Lumo::registerTimeStampMetaType();

    // The default QThread::run runs an event loop, which the queued slot calls need.
    QThread worker;
    worker.start();
    ASSERT_TRUE(worker.isRunning());

    auto receiver = std::make_unique<StampReceiver>();
    // After the move, calls through the queued connection run in the worker's event loop rather
    // than on this thread.
    receiver->moveToThread(&worker);
    StampSender sender;
    ASSERT_TRUE(QObject::connect(&sender, &StampSender::paramValueChanged, receiver.get(),
                                 &StampReceiver::setParam, Qt::QueuedConnection));

    const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // In each entry the first pair goes inside the QVariant and the second is the stamp argument;
    // extremes and out-of-range microseconds check that both fields arrive exactly as sent.
    const std::vector<std::pair<Pair, Pair>> stamps = {
        // value stamp inside the QVariant, event stamp as the argument
        {{1700000000, 123456}, {1700000001, 654321}},
        {{-2, 500000}, {0, 0}},
        {{0, 1500000}, {kMin, kMax}}, // held as given, not normalised
        {{kMax, -1}, {-1, 999999}},
    };
    // The id rises by one per emit, so the check below (0x01120004 + i) also proves that arrivals
    // keep emit order.
    quint32 id = 0x01120004;
    for (const auto& s : stamps) {
        emit sender.paramValueChanged(
            id++, QVariant::fromValue(LumoTimeStamp(s.first.first, s.first.second)),
            LumoTimeStamp(s.second.first, s.second.second));
    }

    // The result is kept rather than asserted at once, so the worker is always stopped before an
    // ASSERT can leave the test.
    const bool allArrived = receiver->arrived.tryAcquire(int(stamps.size()), 10000);
    // quit ends the worker's event loop, and wait joins the thread before the receiver is read or
    // deleted.
    worker.quit();
    const bool stopped = worker.wait(10000);
    ASSERT_TRUE(allArrived);
    ASSERT_TRUE(stopped);

    const std::vector<StampReceiver::Arrival> arrivals = receiver->takeArrivals();
    ASSERT_EQ(arrivals.size(), stamps.size());
    for (size_t i = 0; i < arrivals.size(); ++i) {
        SCOPED_TRACE(i);
        const StampReceiver::Arrival& a = arrivals[i];
        // Compares the QThread object that ran the slot with the worker.
        EXPECT_EQ(a.thread, &worker);
        EXPECT_EQ(a.id, quint32(0x01120004 + i));
        ASSERT_EQ(a.value.userType(), qMetaTypeId<LumoTimeStamp>());
        EXPECT_EQ(threadFields(a.value.value<LumoTimeStamp>()), stamps[i].first);
        EXPECT_EQ(threadFields(a.stamp), stamps[i].second);
    }
    receiver.reset(); // its thread has ended; deleting it here is safe
}

} // namespace

#include "lumotimestamp_thread_test.moc"
