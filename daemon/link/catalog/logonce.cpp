/*
 * Keeps two bounded memories behind one mutex: the last failure reason for each file, for
 * LastReason, and the message keys already logged, so each file-and-reason message is written
 * once. Each memory forgets everything at once when it reaches 256 entries.
 */
#include "catalog/logonce.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QtGlobal>

namespace LogOnce {

namespace {

// Files kept with their last reason; older ones are forgotten all at once.
const int kKept = 256;

QMutex& Lock()
{
    // One mutex guards both the reason table and the seen set.
    static QMutex lock;
    return lock;
}

QHash<QString, QString>& Reasons()
{
    static QHash<QString, QString> reasons;
    return reasons;
}

void Remember(const QString& path, const QString& why)
{
    QMutexLocker locker(&Lock());
    QHash<QString, QString>& reasons = Reasons();
    // Only a new path triggers the clear, after which the table holds just this entry.
    if (reasons.size() >= kKept && !reasons.contains(path))
        reasons.clear();
    reasons.insert(path, why);
}

}

bool FirstTime(const QString& key)
{
    static QSet<QString> seen;
    QMutexLocker locker(&Lock());
    if (seen.contains(key))
        return false;
    // After the clear, earlier keys count as new and their messages are logged again.
    if (seen.size() >= kKept)
        seen.clear();
    seen.insert(key);
    return true;
}

void NotLoaded(const QString& path, const QString& why)
{
    // Remembered before the once test, so LastReason stays current even when the message is
    // suppressed.
    Remember(path, why);
    // The reason is part of the key, so the same file failing for a new reason is logged again.
    if (!FirstTime(path + QLatin1Char('\n') + why))
        return;
    qWarning("Hardware description %s not loaded: %s", qUtf8Printable(path), qUtf8Printable(why));
}

void Refused(const QString& path, const QString& why, const QString& limits)
{
    Remember(path, why);
    if (!FirstTime(path + QLatin1Char('\n') + why))
        return;
    qWarning("Hardware description %s refused: %s (limits: %s)", qUtf8Printable(path), qUtf8Printable(why),
             qUtf8Printable(limits));
}

QString LastReason(const QString& path)
{
    QMutexLocker locker(&Lock());
    // Gives "unreadable" for a path never reported, or one forgotten in a clear.
    return Reasons().value(path, QStringLiteral("unreadable"));
}

}
