#include "catalog/logonce.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QtGlobal>

namespace LogOnce {

bool FirstTime(const QString& key)
{
    static QMutex lock;
    static QSet<QString> seen;
    QMutexLocker locker(&lock);
    if (seen.contains(key))
        return false;
    if (seen.size() >= 256)
        seen.clear();
    seen.insert(key);
    return true;
}

void NotLoaded(const QString& path, const QString& why)
{
    if (!FirstTime(path + QLatin1Char('\n') + why))
        return;
    qWarning("Hardware description %s not loaded: %s", qUtf8Printable(path), qUtf8Printable(why));
}

}
