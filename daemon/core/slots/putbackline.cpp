#include "putbackline.h"

#include <QTimer>

#include "lossline.h"
#include "slotlines.h"

PutBackLine::PutBackLine(QObject* parent, const DaemonClock& clock)
    : QObject(parent), _clock(clock), _timer(new QTimer(this))
{
    _timer->setSingleShot(true);
    _timer->setTimerType(Qt::PreciseTimer);
    connect(_timer, &QTimer::timeout, this, &PutBackLine::Release);
}

void PutBackLine::PutBack(const QStringList& names)
{
    for (const QString& name : names)
        if (!_names.contains(name))
            _names.append(name);
    const qint64 now = _clock.NowMs();
    int unsaid = 0;
    if (_throttle.Offer(now, unsaid)) {
        Say(unsaid);
        return;
    }
    if (!_timer->isActive())
        _timer->start(int(_throttle.HeldForMs(now)));
}

void PutBackLine::Release()
{
    const qint64 now = _clock.NowMs();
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

void PutBackLine::Say(int unsaid)
{
    QString line = QString(slotline::kPutBack).arg(_names.join(QStringLiteral(", ")));
    if (unsaid > 0)
        line += QString(kLossLineUnsaid).arg(unsaid);
    qWarning("%s", qUtf8Printable(line));
    _names.clear();
}
