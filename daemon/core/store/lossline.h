// The line that says acknowledged changes of a config were given up: how
// many and why. Kept to one a second per config and cause (LineThrottle):
// changes given up while a line is held are counted into it, and the held
// line goes out once the second is over, with the count of lines left
// unsaid, also when nothing more is given up. The lines live as long as
// the application, so a converter that comes and goes keeps to the second
// as well; a stop says what is held (SayAllHeld). Time is read on one
// clock for every line (UseClock). Main thread only.
#ifndef PORTVANE_LOSSLINE_H
#define PORTVANE_LOSSLINE_H

#include <QObject>
#include <QString>

#include "base/daemonclock.h"
#include "heldline.h"


// Why acknowledged changes were given up.
enum class LossCause {
    // Actions beyond the bound of those that wait (EventBacklog).
    ActionsOverBound,
    // The converter stopped answering and was let go.
    ConverterSilent,
    // The converter's link went (unplugged) or failed otherwise.
    ConverterLost,
    // The converter answered busy past the bound and was let go.
    ConverterBusy,
    // The converter's answers trickled in too slowly to be used and it was
    // let go.
    ConverterSlow,
    // The converter's answers began past their bound and it was let go.
    ConverterLate,
    // The converter refuses its configuration writes; it is kept.
    WritesRefused,
    // The converter refused a new module name.
    ModuleNameRefused,
    // Portvane stopped while the converter's configuration could not be
    // read, so the wrapper took none of them.
    StopUnreadable,
    // Portvane let the converter go before they reached it. Stays last.
    Stopped,
};
constexpr int kLossCauseCount = int(LossCause::Stopped) + 1;

// The line's form: %1 the config, %2 the count of changes given up, %3 why;
// the lines left unsaid before it follow in kLossLineUnsaid.
extern const char kLossLineForm[];
extern const char kLossLineUnsaid[];
// Why, as the line says it; for ConverterLate a form, %1 how late the
// converter's answers began and %2 their bound, in ms.
QString LossWhy(LossCause cause);

// The line's text: the config, the count of changes given up, why, and the
// lines left unsaid before it (0 for none); lateMs fills ConverterLate's.
QString LossLineText(int configId, LossCause cause, int count, int unsaid, qint64 lateMs = 0);

class LossLine : public QObject {
    Q_OBJECT
public:
    // The line of a config and cause.
    static LossLine& For(int configId, LossCause cause);
    // Every held line goes out now.
    static void SayAllHeld();
    // The clock the lines' seconds are read on (the monotonic one unless a
    // test gives another).
    static void UseClock(const DaemonClock& clock);

    // count acknowledged changes were given up.
    void GaveUp(int count);
    // How late the converter's answers began, for a ConverterLate line.
    void SetLateMs(qint64 ms) { _lateMs = ms; }
    // The ms the held line's timer was set to wait, -1 while none is held.
    int ReleaseInMs() const;


private:
    LossLine(int configId, LossCause cause);
    void Say(int unsaid);

    const int _configId;
    const LossCause _cause;
    // The changes given up since the last line said.
    int _count = 0;
    qint64 _lateMs = 0;
    HeldLine _held;
};

#endif
