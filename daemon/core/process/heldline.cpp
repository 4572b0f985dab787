/*
 * Wraps LineThrottle with one single-shot precise timer. Offer says a line when the throttle is
 * open, or else arms the timer for what remains of the period. Release runs on timeout and says
 * the line, or rearms if woken early. Flush says a pending line at once.
 */
#include "heldline.h"

#include <QTimer>

HeldLine::HeldLine(QObject* parent, std::function<qint64()> nowMs, std::function<void(int)> say)
    : _nowMs(std::move(nowMs)), _say(std::move(say)), _timer(new QTimer(parent))
{
    _timer->setSingleShot(true);
    _timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(_timer, &QTimer::timeout, [this] { Release(); });
}

void HeldLine::Offer()
{
    const qint64 now = _nowMs();
    int unsaid = 0;
    if (_throttle.Offer(now, unsaid)) {
        _say(unsaid);
        return;
    }
    // A running timer already covers the held line, and restarting it would push the release
    // later.
    if (!_timer->isActive())
        _timer->start(int(_throttle.HeldForMs(now)));
}

void HeldLine::Flush()
{
    if (!_timer->isActive())
        return;
    _timer->stop();
    int unsaid = 0;
    if (_throttle.Flush(_nowMs(), unsaid))
        _say(unsaid);
}

int HeldLine::ReleaseInMs() const
{
    return _timer->isActive() ? _timer->interval() : -1;
}

void HeldLine::Release()
{
    const qint64 now = _nowMs();
    int unsaid = 0;
    if (_throttle.Release(now, unsaid)) {
        _say(unsaid);
        return;
    }
    // Woken early: the held line waits on.
    const qint64 left = _throttle.HeldForMs(now);
    if (left >= 0)
        _timer->start(int(left));
}
