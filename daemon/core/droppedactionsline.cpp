#include "droppedactionsline.h"

#include <QTimer>

#include "base/quoteddebug.h"

DroppedActionsLine::DroppedActionsLine(int configId, int maxWaiting, QObject* parent)
    : QObject(parent), _configId(configId), _maxWaiting(maxWaiting), _timer(new QTimer(this))
{
    _clock.start();
    _timer->setSingleShot(true);
    _timer->setTimerType(Qt::PreciseTimer);
    connect(_timer, &QTimer::timeout, this, &DroppedActionsLine::Release);
}

void DroppedActionsLine::Dropped(int count)
{
    _dropped += count;
    const qint64 now = _clock.elapsed();
    int unsaid = 0;
    if (_throttle.Offer(now, unsaid)) {
        Say(unsaid);
        return;
    }
    if (!_timer->isActive())
        _timer->start(int(_throttle.HeldForMs(now)));
}

void DroppedActionsLine::Release()
{
    const qint64 now = _clock.elapsed();
    int unsaid = 0;
    if (_throttle.Release(now, unsaid)) {
        Say(unsaid);
        return;
    }
    // Woken early: the held line waits on.
    const qint64 left = _throttle.HeldForMs(now);
    if (left >= 0)
        _timer->start(int(left));
}

void DroppedActionsLine::Say(int unsaid)
{
    const QString line = Quoted(QString("Config %1: %2 waiting actions dropped, oldest first (at most %3 wait)")
                                    .arg(_configId)
                                    .arg(_dropped)
                                    .arg(_maxWaiting));
    _dropped = 0;
    if (unsaid > 0)
        qWarning().noquote() << line << QString("(%1 more since the last line)").arg(unsaid);
    else
        qWarning().noquote() << line;
}
