/*
 * Records named values with the time each was reported, and has a background thread append them to
 * a file as "name seconds value" lines. report() queues a heap record under a semaphore used as a
 * lock and releases _wakeUp once per record; run() takes records one by one, writes them and frees
 * them. start() opens the file before the thread begins, and the destructor stops the thread
 * before freeing what is still queued.
 */
#include "lumo/lumobenchmark.h"

#include "lumobenchmark_p.h"
#include "lumosemlock_p.h"

#include <cstdio>

#include <QFile>

#include "lumo/lumolog.h"

namespace {

const QString kBenchmarkUnit = QStringLiteral("lumobenchmark");

// Loaded atomically on every report, so the time source can be swapped while other threads report.
std::atomic<LumoBenchmarkClock> gClock{&LumoTimeStamp::getCurrent};

} // namespace

void lumoBenchmarkSetClock(LumoBenchmarkClock clock)
{
    gClock = clock ? clock : &LumoTimeStamp::getCurrent;
}

// The time is taken here, when the value is reported, not later when the thread writes it.
LumoBenchmarkData::LumoBenchmarkData(QString const& name, double value)
    : time(gClock.load()()), name(name), value(value)
{
}

LumoBenchmark::LumoBenchmark() : QThread(nullptr), _running(false), _file(nullptr), _wakeUp(0)
{
    // A process-private semaphore of count 1 serves as the queue lock, while _wakeUp starts at 0
    // so that the thread waits for a report.
    sem_init(&_queueLock, 0, 1);
}

LumoBenchmark::~LumoBenchmark()
{
    if (_running) {
        _running = false;
        if (!wait(5000)) {
            lumoLogOutput(1, kBenchmarkUnit, __LINE__, "Wait failed\n");
            // The thread is still writing and goes back to the queue after:
            // nothing it uses is freed before it has ended.
            wait();
        }
    }
    // Records reported after the thread stopped, or with start() never called, are freed here.
    QList<LumoBenchmarkData*> left;
    {
        LumoSemLock lock(&_queueLock);
        left.swap(_queue);
    }
    qDeleteAll(left);
    sem_destroy(&_queueLock);
}

void LumoBenchmark::start(QString const& fileName)
{
    if (_running) {
        lumoLogOutput(1, kBenchmarkUnit, __LINE__, "Already running!\n");
        return;
    }
    _file = new QFile(fileName, this);
    if (!_file->open(QIODevice::WriteOnly)) {
        LumoLogStream(LumoLog::defaultLog(), kBenchmarkUnit, __LINE__, 1)
            << QStringLiteral("Failed to open benchmark file: %1").arg(fileName);
        delete _file;
        _file = nullptr;
        return;
    }
    _running = true;
    QThread::start(QThread::InheritPriority);
}

void LumoBenchmark::report(QString const& name, double value)
{
    LumoBenchmarkData* data = new LumoBenchmarkData(name, value);
    {
        LumoSemLock lock(&_queueLock);
        _queue.append(data);
    }
    _wakeUp.release();
}

void LumoBenchmark::run()
{
    while (_running) {
        // Times out after 100 ms even with no report, so a cleared _running is noticed within that
        // time.
        _wakeUp.tryAcquire(1, 100);
        LumoBenchmarkData* data = nullptr;
        {
            LumoSemLock lock(&_queueLock);
            if (!_queue.isEmpty())
                data = _queue.takeFirst();
        }
        if (!data)
            continue;
        char line[256];
        // Seconds with the microseconds as a fraction: 12 s and 500000 µs print as 12.500000.
        const int length =
            snprintf(line, sizeof line, "%s %lf %lf\n", data->name.toLocal8Bit().constData(),
                     double(data->time.seconds) + double(data->time.microseconds) * 0.000001, data->value);
        if (length > 0) {
            // snprintf returns the length it wanted, so a longer line is written cut to 255 bytes.
            _file->write(line, qMin(length, int(sizeof line) - 1));
            // Each line reaches the file as it is written, so a report can
            // be followed while the program runs and survives a crash.
            _file->flush();
        }
        delete data;
    }
}
