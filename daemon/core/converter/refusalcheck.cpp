#include "refusalcheck.h"

#include <QTimer>

#include "writerefusal.h"

RefusalCheck::RefusalCheck(QObject* owner) : _timer(new QTimer(owner))
{
    _timer->setSingleShot(true);
    _timer->setTimerType(Qt::PreciseTimer);
}

void RefusalCheck::Taken(const QString& port)
{
    _timer->stop();
    if (_state == State::Lasting)
        qWarning("%s", qUtf8Printable(QString(kTakesWritesAgainLine).arg(port)));
    _state = State::None;
}

bool RefusalCheck::Refused(const QString& answer)
{
    if (!answer.isNull())
        _answer = answer;
    switch (_state) {
    case State::None:
        // Not restarted by the writes that follow: client changes do not
        // put the check off.
        _state = State::Pending;
        _timer->start(kCheckMs);
        return false;
    case State::Pending:
        return false;
    case State::Lasting:
        break;
    }
    return true;
}

bool RefusalCheck::Lasts(const QString& port)
{
    // Taken meanwhile: the refusal passed, and cost nothing.
    if (_state != State::Pending)
        return false;
    _state = State::Lasting;
    qWarning("%s", qUtf8Printable(QString(kRefusesWritesLine).arg(port, _answer)));
    return true;
}

void RefusalCheck::Stop()
{
    _timer->stop();
}
