// The line that counts the waiting actions a backlog dropped, kept to one a
// second (LineThrottle): actions dropped while a line is held are counted
// into it, and the held line goes out once the second is over, with the
// count of lines left unsaid, also when no more are dropped. Its owner
// words the line.
#ifndef PORTVANE_DROPPEDACTIONSLINE_H
#define PORTVANE_DROPPEDACTIONSLINE_H

#include <QElapsedTimer>
#include <QObject>

#include <functional>

#include "linethrottle.h"

class QTimer;

class DroppedActionsLine : public QObject {
    Q_OBJECT
public:
    // Writes the line: the actions it counts, and the lines left unsaid
    // before it (0 for none).
    using Say = std::function<void(int dropped, int unsaid)>;

    explicit DroppedActionsLine(Say say, QObject* parent = nullptr);
    // A config's store connection's line.
    static Say ForConfig(int configId, int maxWaiting);

    // count actions were dropped.
    void Dropped(int count);

private slots:
    void Release();

private:
    void say(int unsaid);

    const Say _say;
    QElapsedTimer _clock;
    LineThrottle _throttle;
    QTimer* _timer;
    // The actions dropped since the last line said.
    int _dropped = 0;
};

#endif
