/*
 * Gathers the names of config 0's values that another client set and that were put back, each name
 * once in first-met order, and writes them as one warning line when the held line, paced on the
 * daemon clock, lets it out.
 */
#include "putbackline.h"

#include "lossline.h"
#include "slotlines.h"

PutBackLine::PutBackLine(QObject* parent, const DaemonClock& clock)
    : QObject(parent), _clock(clock), _held(this, [this] { return _clock.NowMs(); }, [this](int unsaid) { Say(unsaid); })
{
}

void PutBackLine::PutBack(const QStringList& names)
{
    for (const QString& name : names)
        if (!_names.contains(name))
            _names.append(name);
    _held.Offer();
}

void PutBackLine::Say(int unsaid)
{
    QString line = QString(slotline::kPutBack).arg(_names.join(QStringLiteral(", ")));
    if (unsaid > 0)
        line += QString(kLossLineUnsaid).arg(unsaid);
    qWarning("%s", qUtf8Printable(line));
    // Cleared after each line, so the next line names only what was put back since.
    _names.clear();
}
