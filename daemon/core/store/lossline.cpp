/*
 * Keeps one LossLine per config and cause in a static hash, made on first use and owned by the
 * application, each paced by a HeldLine that reads one shared clock; GaveUp adds to a count that
 * Say prints and resets.
 */
#include "lossline.h"

#include <QCoreApplication>
#include <QHash>
#include <QPair>

#include "actionbound.h"
#include "base/quoteddebug.h"
#include "protocol/ccommprotocol.h"

namespace {

QHash<QPair<int, int>, LossLine*>& Lines()
{
    // Keyed by config and cause as int; the destroyed hookup in For removes an entry, so the hash
    // keeps no deleted line.
    static QHash<QPair<int, int>, LossLine*> lines;
    return lines;
}

DaemonClock& Clock()
{
    // Every line's HeldLine reads it through the constructor's lambda at each call, so UseClock
    // changes the time for lines already made as well.
    static DaemonClock clock;
    return clock;
}

}

const char kLossLineForm[] = "Config %1: %2 acknowledged changes given up: %3";
const char kLossLineUnsaid[] = " (%1 more since the last line)";

QString LossWhy(LossCause cause)
{
    switch (cause) {
    case LossCause::ActionsOverBound:
        return QString("more than %1 actions waited, the oldest were dropped").arg(kMaxWaitingActions);
    case LossCause::ConverterSilent:
        return QString("the converter stopped answering and was let go");
    case LossCause::ConverterLost:
        return QString("the converter was lost (unplugged, or its link failed)");
    case LossCause::ConverterBusy:
        return QString("the converter answered busy for too long and was let go");
    case LossCause::ConverterSlow:
        return QString("the converter's answers trickled in too slowly to be used and it was let go");
    case LossCause::ConverterLate:
        // Left as a form with %1 and %2; LossLineText fills them from lateMs and
        // CCommProtocol::kAnswerStartMs.
        return QString("the converter answers %1 ms late, past the %2 ms bound, and was let go");
    case LossCause::WritesRefused:
        return QString("the converter refuses its configuration writes");
    case LossCause::ModuleNameRefused:
        return QString("the converter refused the new module name");
    case LossCause::StopUnreadable:
        return QString("Portvane stopped while the converter's configuration could not be read");
    case LossCause::Stopped:
        break;
    }
    return QString("Portvane let the converter go before they reached it");
}

QString LossLineText(int configId, LossCause cause, int count, int unsaid, qint64 lateMs)
{
    QString why = LossWhy(cause);
    if (cause == LossCause::ConverterLate)
        why = why.arg(lateMs).arg(CCommProtocol::kAnswerStartMs);
    // For config 3 and count 7 this reads "Config 3: 7 acknowledged changes given up: " and the
    // why; with unsaid 2, " (2 more since the last line)" follows.
    QString line = Quoted(QString(kLossLineForm).arg(configId).arg(count).arg(why));
    if (unsaid > 0)
        line += QString(kLossLineUnsaid).arg(unsaid);
    return line;
}

LossLine& LossLine::For(int configId, LossCause cause)
{
    const QPair<int, int> key(configId, int(cause));
    // A reference into the hash, so assigning it below stores the new line under the key.
    LossLine*& line = Lines()[key];
    if (!line) {
        line = new LossLine(configId, cause);
        // The application owns the lines and ends them with itself.
        line->setParent(QCoreApplication::instance());
        QObject::connect(line, &QObject::destroyed, [key] { Lines().remove(key); });
    }
    return *line;
}

void LossLine::SayAllHeld()
{
    // The held lines go out now, their second over or not.
    for (LossLine* line : Lines())
        line->_held.Flush();
}

void LossLine::UseClock(const DaemonClock& clock)
{
    Clock() = clock;
}

LossLine::LossLine(int configId, LossCause cause)
    : _configId(configId), _cause(cause),
      _held(this, [] { return Clock().NowMs(); }, [this](int unsaid) { Say(unsaid); })
{
}

void LossLine::GaveUp(int count)
{
    if (count <= 0)
        return;
    // The count grows while a line is held; Offer leaves the timing to the HeldLine, which calls
    // Say with the unsaid count.
    _count += count;
    _held.Offer();
}

int LossLine::ReleaseInMs() const
{
    return _held.ReleaseInMs();
}

void LossLine::Say(int unsaid)
{
    qWarning().noquote() << LossLineText(_configId, _cause, _count, unsaid, _lateMs);
    // Reset so the next line counts only what was given up after this one.
    _count = 0;
}
