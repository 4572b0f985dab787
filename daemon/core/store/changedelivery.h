// Hands a config's clients' changes to the device wrapper bound to it. The
// store connection (ConfigWrapper) adds each change by another writer from
// the store's thread; here they wait (EventBacklog) by the kind the
// wrapper gives each id (DeviceWrapper::ChangeKinds): settings folded to
// the newest value per id, the writes of the settings that never fold and
// of the ids that act each on its own, in the store's order. On the main
// thread they reach the wrapper a run at a time, one call a run
// (DeviceWrapper::ApplyRun), one run per turn of the event loop, while it
// says it takes changes (DeviceWrapper::TakesChanges); while it does not,
// they wait, and it hears that they do (DeviceWrapper::ChangesWait) until
// it says it takes them again (TakesChangesChanged). A run is applied on
// the converter's work (DeviceWrapper::Work), after the converter work
// posted before it.
//
// What it hands over and what the backlog drops are counted in the
// config's LossLedger; what still waits when the delivery goes (with its
// connection) is given up there, with a line. How far the converter is
// behind its clients' sets is watched (LagWatch) while any waits for it,
// once a second: falling kBehindMs behind, and catching up, are said in a
// line each.
#ifndef PORTVANE_CHANGEDELIVERY_H
#define PORTVANE_CHANGEDELIVERY_H

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <atomic>

class QTimer;

#include "base/daemonclock.h"
#include "changekind.h"
#include "devicewrapper.h"
#include "eventbacklog.h"
#include "lagwatch.h"
#include "lossledger.h"
#include "lumo/lumotimestamp.h"
#include "stopview.h"


class ChangeDelivery : public QObject {
    Q_OBJECT
public:
    // How far behind the converter is, is checked once a second.
    static constexpr int kLagCheckMs = 1000;

    ChangeDelivery(int configId, DeviceWrapper* wrapper, QObject* parent = nullptr,
                   const DaemonClock& clock = DaemonClock());
    // Gives up what still waits (LossLedger::Close).
    ~ChangeDelivery() override;

    // Any thread. The kind of an id's writes (fixed from the start; an id
    // the wrapper leaves out folds).
    ChangeKind KindOf(quint32 id) const { return _kinds.value(id, ChangeKind::Folds); }
    // A change by another writer, from the store's thread; none is taken
    // once sealed. repeats: a client's set of the value the config showed
    // (ParamChange::repeats).
    void Add(quint32 id, const QVariant& value, const LumoTimeStamp& when, ChangeKind kind, bool repeats = false);
    // From now on no change is taken (the stop counted those still on
    // their way).
    void Seal() { _sealed = true; }
    // Whether a change of the id waits.
    bool Holds(quint32 id) const { return _backlog.Holds(id); }
    // How many changes wait.
    int Waiting() const { return _backlog.Size(); }

    // Main thread. How many runs were handed to the wrapper.
    int RunsHandedOver() const { return _runsHandedOver; }
    // Hands the next run over now, if the wrapper takes changes; false when
    // none was.
    bool HandOverRun();
    // The wrapper's converter goes (lost, or let go by the stop): what is
    // left is given up for cause (LossLedger::Closing), and nothing more is
    // handed over: what still waits is given up when the delivery goes.
    void Closing(LossCause cause, int alsoGivenUp = 0);
    // The wrapper's converter is kept but refuses its configuration
    // writes: the sets handed over since the changes last reached it are
    // given up (LossLedger::GiveUpUnreached).
    void GiveUpUnreached();
    // The wrapper's converter refused a new module name, the change of id
    // in the run it applies: the sets that change stands for are given up
    // (LossLedger::GiveUpSets).
    void GiveUpModuleName(quint32 id);
    DeviceWrapper* Wrapper() const { return _wrapper; }
    // Whether the wrapper takes changes now.
    bool WrapperTakes() const;

signals:
    // Queued to DeliverNext and SayDropped, also from the store's thread: a
    // connection made on the main thread carries the call, so no memory of
    // the store's thread is handed over but under a lock ThreadSanitizer
    // sees.
    void RunDue();
    void DropsDue();

public slots:
    // The wrapper says whether it takes changes may have changed: asked
    // again, it hears that changes wait while it takes none, and once it
    // takes them again they are handed over.
    void TakesChangesChanged();

private slots:
    // Hands the next run over, and asks to be called again while more wait.
    void DeliverNext();
    // Actions the backlog dropped are counted.
    void SayDropped();
    // How far behind the converter is: said when it falls behind and when
    // it catches up; the checks end once nothing waits for it.
    void CheckLag();

private:
    // Whether the wrapper takes changes now; when it does not while changes
    // wait, their delivery stalls until it says it does.
    bool Takes();
    // Whether a run may be handed over now: the daemon does not stop, the
    // converter is there and the wrapper takes changes (else it hears that
    // they wait).
    bool MayDeliver();
    bool DeliverRun();

    // Sets wait for the converter: the lag is checked.
    void WatchLag();

    const int _configId;
    const QHash<quint32, ChangeKind> _kinds;
    QPointer<DeviceWrapper> _wrapper;
    EventBacklog _backlog;
    LossLedger _ledger;
    // A SayDropped is on its way.
    std::atomic<bool> _dropSayDue{false};
    std::atomic<bool> _sealed{false};
    // Main thread: the delivery of what waits stopped at a wrapper that
    // took none; it goes on when the wrapper says it takes them.
    bool _stalled = false;
    int _runsHandedOver = 0;
    // Main thread: a run waits as the converter's work.
    bool _runDue = false;
    // Main thread: the converter has gone (Closing).
    bool _ended = false;
    // Once the daemon stops, the stop hands over what waits.
    StopView _stop;
    // The sets each change of the run handed over last stands for, by id.
    QHash<quint32, int> _runSets;
    // Main thread: how far behind the converter is, ChangesReached at the
    // last hand-over, and the timer of the checks.
    DaemonClock _clock;
    LagWatch _lag;
    quint64 _reachedAtHandOver = 0;
    QTimer* _lagTimer;
};

#endif
