// A kind of line kept to one a second (LineThrottle) on a timer: Offer
// says it at once or holds it until its second is over, when it goes out
// whether or not another comes. say(unsaid) writes it, with the count of
// lines left unsaid before it. Main thread only.
#ifndef PORTVANE_HELDLINE_H
#define PORTVANE_HELDLINE_H

#include <functional>

#include <QtGlobal>

#include "linethrottle.h"

class QObject;
class QTimer;

class HeldLine {
public:
    // nowMs reads the clock the seconds are counted on; the timer is a
    // child of parent.
    HeldLine(QObject* parent, std::function<qint64()> nowMs, std::function<void(int unsaid)> say);

    // A line of the kind is due.
    void Offer();
    // A held line goes out now, its second over or not.
    void Flush();
    // The ms the held line's timer was set to wait, -1 while none is held.
    int ReleaseInMs() const;

private:
    void Release();

    const std::function<qint64()> _nowMs;
    const std::function<void(int)> _say;
    LineThrottle _throttle;
    QTimer* _timer;
};

#endif
