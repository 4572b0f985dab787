/*
 * Turns counts of dropped actions into throttled log lines. Dropped adds to the running count,
 * then either says the line now or starts a single-shot timer for when the throttle frees it.
 * Release says the held line or starts the timer again. say passes the count and the lines left
 * unsaid to the owner's Say, then sets the count to zero.
 */
#include "droppedactionsline.h"

#include <QTimer>

#include <utility>

#include "base/quoteddebug.h"

DroppedActionsLine::DroppedActionsLine(Say say, QObject* parent)
    : QObject(parent), _say(std::move(say)), _timer(new QTimer(this))
{
    _clock.start();
    _timer->setSingleShot(true);
    // A precise timer sends the held line out close to the moment the throttle frees it.
    _timer->setTimerType(Qt::PreciseTimer);
    connect(_timer, &QTimer::timeout, this, &DroppedActionsLine::Release);
}

void DroppedActionsLine::Dropped(int count)
{
    _dropped += count;
    const qint64 now = _clock.elapsed();
    int unsaid = 0;
    if (_throttle.Offer(now, unsaid)) {
        say(unsaid);
        return;
    }
    // A running timer already covers the held line; starting it again would delay the release.
    if (!_timer->isActive())
        _timer->start(int(_throttle.HeldForMs(now)));
}

void DroppedActionsLine::Release()
{
    const qint64 now = _clock.elapsed();
    int unsaid = 0;
    if (_throttle.Release(now, unsaid)) {
        say(unsaid);
        return;
    }
    // Woken early: the held line waits on.
    const qint64 left = _throttle.HeldForMs(now);
    if (left >= 0)
        _timer->start(int(left));
}

void DroppedActionsLine::say(int unsaid)
{
    _say(_dropped, unsaid);
    // The count starts again from zero, so each line covers only the drops since the last one.
    _dropped = 0;
}

DroppedActionsLine::Say DroppedActionsLine::ForConfig(int configId, int maxWaiting)
{
    return [configId, maxWaiting](int dropped, int unsaid) {
        const QString line = Quoted(QString("Config %1: %2 waiting actions dropped, oldest first (at most %3 wait)")
                                        .arg(configId)
                                        .arg(dropped)
                                        .arg(maxWaiting));
        if (unsaid > 0)
            qWarning().noquote() << line << QString("(%1 more since the last line)").arg(unsaid);
        else
            qWarning().noquote() << line;
    };
}
