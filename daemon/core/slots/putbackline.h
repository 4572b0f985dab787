// The line that says config 0's values Portvane keeps (the device slots and
// their count) were set by another client and put back: one a second at
// most (LineThrottle); those put back meanwhile are named in the next,
// which goes out once the second is over. Time is read on one clock. Main
// thread only.
#ifndef PORTVANE_PUTBACKLINE_H
#define PORTVANE_PUTBACKLINE_H

#include <QObject>
#include <QStringList>

#include "base/daemonclock.h"
#include "heldline.h"


class PutBackLine : public QObject {
    Q_OBJECT
public:
    explicit PutBackLine(QObject* parent = nullptr, const DaemonClock& clock = DaemonClock());

    // The values of these id names were put back.
    void PutBack(const QStringList& names);

private:
    void Say(int unsaid);

    DaemonClock _clock;
    // Put back since the last line said, in the order first met.
    QStringList _names;
    HeldLine _held;
};

#endif
