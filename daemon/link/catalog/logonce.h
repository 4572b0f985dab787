// Messages about description files are logged once per file and reason:
// every search of the converters reads the files again.
#ifndef PORTVANE_LOGONCE_H
#define PORTVANE_LOGONCE_H

#include <QString>

namespace LogOnce {

// True the first time a key is given (of the last 256 or so).
bool FirstTime(const QString& key);

// "Hardware description PATH not loaded: WHY", once per file and reason.
void NotLoaded(const QString& path, const QString& why);
// "Hardware description PATH refused: WHY (limits: SUMMARY)", once per file
// and reason.
void Refused(const QString& path, const QString& why, const QString& limits);

// Why the file last failed to load or was refused (of the last 256 files
// or so); "unreadable" when it was not said.
QString LastReason(const QString& path);

}

#endif
