// A converter's refusal of its configuration writes, as its wrapper checks
// it: the first refused write makes the refusal pending and starts one
// single-shot timer (kCheckMs, not put off by the writes that follow); at
// the check the wrapper writes what waits once more. Taken, the refusal
// passed; refused again, it lasts (one line says so, with what the
// converter answered) until a write is taken (one line says that). The
// wrapper's thread only.
#ifndef PORTVANE_REFUSALCHECK_H
#define PORTVANE_REFUSALCHECK_H

#include <QString>

class QObject;
class QTimer;

class RefusalCheck {
public:
    // A refused configuration write is written once more this long after
    // it, whatever comes meanwhile; refused again, the refusal lasts.
    static constexpr int kCheckMs = 2000;

    // The timer is owner's child; its timeout says the check is due.
    explicit RefusalCheck(QObject* owner);

    QTimer* Timer() const { return _timer; }
    // A refused write waits for the check's rewrite.
    bool Pending() const { return _state == State::Pending; }
    // The check's rewrite was refused too, and no write was taken since.
    bool Lasting() const { return _state == State::Lasting; }

    // A write was taken: the refusal passed; where it lasted, one line says
    // the converter on port takes its writes again.
    void Taken(const QString& port);
    // A write was refused, answer saying what the converter answered (null:
    // not known, the last one stays). The first starts the check; true
    // while the refusal lasts: what the write carried is given up at once.
    bool Refused(const QString& answer);
    // After the check's rewrite: still pending, it was refused too, and the
    // refusal lasts from now on (one line says so, naming port); true then.
    bool Lasts(const QString& port);
    // The converter is lost: no check comes.
    void Stop();

private:
    enum class State { None, Pending, Lasting };
    State _state = State::None;
    QTimer* _timer;
    // What the converter answered to the last write it refused.
    QString _answer;
};

#endif
