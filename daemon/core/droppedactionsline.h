// The line that counts the waiting actions a config's backlog dropped,
// kept to one a second (LineThrottle): actions dropped while a line is held
// are counted into it, and the held line goes out once the second is over,
// with the count of lines left unsaid, also when no more are dropped.
#ifndef PORTVANE_DROPPEDACTIONSLINE_H
#define PORTVANE_DROPPEDACTIONSLINE_H

#include <QElapsedTimer>
#include <QObject>

#include "linethrottle.h"

class QTimer;

class DroppedActionsLine : public QObject {
    Q_OBJECT
public:
    DroppedActionsLine(int configId, int maxWaiting, QObject* parent = nullptr);

    // count actions were dropped.
    void Dropped(int count);

private slots:
    void Release();

private:
    void Say(int unsaid);

    const int _configId;
    const int _maxWaiting;
    QElapsedTimer _clock;
    LineThrottle _throttle;
    QTimer* _timer;
    // The actions dropped since the last line said.
    int _dropped = 0;
};

#endif
