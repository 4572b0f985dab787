// The daemon's connection to one config of the parameter store. Store
// events for the bound device wrapper wait in its backlog (eventbacklog.h)
// by the kind the wrapper gives each id (SetChangeKinds): settings folded
// to the newest value per id, the writes of the settings that never fold
// and of the ids that act each on its own, in the store's order. On the
// main thread they reach the wrapper a run at a time, one call a run
// (DeviceWrapper::ApplyRun), while it says it takes changes
// (DeviceWrapper::TakesChanges); while it does not, they wait, and it hears
// that they do (DeviceWrapper::ChangesWait). Without a bound wrapper no
// change waits: nothing would take it. Values go out through typed
// setters. A cache of the store's value per id, kept in the store's order
// of changes, drops unchanged writes. The store says who wrote each
// change: the echoes of the daemon's own writes never reach the wrapper. A
// value the device wrapper publishes for an id whose newer change by
// another writer (a setting or an action) still waits is not written: it
// would put an older value over one the store already acknowledged, and
// the waiting change is handled in turn. For a config of this process the
// store itself decides, under its lock, also for a change whose event has
// not come in yet (SetValueUnlessChangedSince).
//
// Nothing a client set that the store acknowledged is given up without a
// line (lossline.h) that counts the sets and says why: actions beyond the
// backlog's bound, what still waits when the connection goes (its
// converter lost, or a stop that found the configuration unreadable), and
// what was handed over since the changes last reached a lost converter
// (DeviceWrapper::ChangesReached).
//
// The box's store (config 0) runs in another process. While it cannot be
// had at start, it is asked for again with a growing pause; once had, the
// store library keeps the link through the store's restarts. Whenever the
// link stands again, the daemon writes back what it owns: the last value
// it wrote of each id, also those written while the link was away. Values
// it only heard from other writers are not written back: the store holds
// them, and a restarted store holds what was written to it since.
#ifndef PORTVANE_CONFIGWRAPPER_H
#define PORTVANE_CONFIGWRAPPER_H

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWaitCondition>

#include "changekind.h"
#include "configdevicestate.h"
#include "eventbacklog.h"
#include "lossline.h"
#include "paramchange.h"
#include "lumo/lumotimestamp.h"
#include "paramlink/config.h"
#include "paramlink/configlink.h"

class DeviceWrapper;
class ParamDescriptor;
class QTimer;

class ConfigWrapper : public QObject, public ConfigEventListener, public ConfigLinkListener {
    Q_OBJECT
public:
    // TCP port of the box's own store (config 0).
    static constexpr int kMainConfigPort = 43110;
    // A store that cannot be had is asked for again after this pause,
    // doubled per failed attempt up to the last.
    static constexpr int kFirstRetryMs = 250;
    static constexpr int kMaxRetryMs = 4000;

    ConfigWrapper(const int& configId, QObject* parent = nullptr);
    ~ConfigWrapper() override;

    // The store URL of a config id.
    static QString UrlFor(int configId);

    // The kind of each id's writes (the device wrapper's ChangeKinds); an
    // id left out folds. Given before Connect.
    void SetChangeKinds(const QHash<quint32, ChangeKind>& kinds);
    // The wrapper takes the config's changes, and publishes into it: the
    // kinds of its ids, its runs, whether it takes them, and its state.
    // Before Connect.
    void Bind(DeviceWrapper* wrapper);

    // Hands every change that waits to the wrapper now, run by run, while
    // it takes changes; true when none is left waiting.
    bool HandOverWaiting();
    // How many changes wait.
    int WaitingChanges() const { return _backlog.Size(); }
    // How many runs were handed to the wrapper (main thread).
    int RunsHandedOver() const { return _runsHandedOver; }

    // True when the store handed out a connection. When it did not, a
    // config of another process's store is asked for again later.
    bool Connect();
    // True while the store can be reached.
    bool IsConnected() const;
    int GetConfigId() const { return _configId; }

    // The descriptors are this process's table, also while the store is
    // out of reach.
    virtual ParamDescriptor* GetParamDescriptor(eParam_t id);
    virtual ParamDescriptor* GetParamDescriptor(const QString& idName);

    // Each returns the store's result, or true when the value equals the
    // cached one and nothing was sent. While the store cannot be reached,
    // false: the value waits in the cache until it can.
    bool SetParamValue(quint32 id, quint32 value);
    bool SetParamValue(quint32 id, const QByteArray& value);
    bool SetParamValue(quint32 id, const QString& value);
    // Always true; the cache answers when it holds the id.
    bool GetParamValue(quint32 id, int& value);

    // Store callbacks, on the store library's thread.
    int IntegerChanged(eParam_t id, int value, timeval when) override;
    int StringChanged(eParam_t id, std::string& value, timeval when) override;
    int DataChanged(eParam_t id, std::string& bytes, timeval when) override;
    void LinkLost(Config* config) override;
    void LinkRestored(Config* config) override;

    // Before the daemon stops, with clients' sets of this config of the
    // process refused: waits, at most waitMs, until the listener has heard
    // every change the store took; hands what waits over at once, run by
    // run, while the wrapper takes changes; then lets the bound wrapper
    // finish (DeviceWrapper::FinishBeforeStop), and hands over what waited
    // for that. False when the wait ran out (what came in is handed on all
    // the same).
    bool FinishBeforeStop(int waitMs);

    // The bound wrapper lost its converter (cause): the changes that still
    // wait when the connection goes are given up for it, and so are those
    // handed over since the changes last reached the converter. Until then, and when
    // a stop leaves changes waiting, they are given up for the stop. Each
    // time with a line (LossLine) that counts the clients' sets.
    void ConverterLost(LossCause cause);

public slots:
    void SetConfigState(const ConfigDeviceState_t state);
    // The wrapper says whether it takes changes may have changed: asked
    // again, it hears that changes wait while it takes none, and once it
    // takes them again they are handed over.
    void TakesChangesChanged();

protected:
    // With the cache's lock held: waits until the listener hears the next
    // change (Report wakes it) or the deadline passes; false when it passed.
    virtual bool WaitToHearMore(const QDeadlineTimer& deadline);

private slots:
    // Asks for the config again after a failed Connect.
    void Retry();
    void ReportLost();
    void ReportRestored();
    // Hands the next run to the wrapper, and asks to be called again while
    // more wait.
    void DeliverNext();

private:
    void Release();
    // Whether the bound wrapper takes changes now. When it does not while
    // changes wait, their delivery stalls until it says it does.
    bool WrapperTakes();
    // Hands the next run over; true when more wait.
    bool DeliverRun();
    // Takes a new connection into use and writes the cache back to it.
    void Attach(Config* config);
    bool IsRemote() const;
    // Writes the daemon's own values to the store, whatever it holds now.
    void Republish();

    // Whether a write gives way to a newer change of another writer that
    // the main thread has not handed on yet.
    enum class Waiting { Overwrite, GiveWay };
    // value is in the store's form (StoreForm).
    bool Write(quint32 id, const QVariant& value, Waiting waiting = Waiting::Overwrite);
    enum class Sent { Stored, GaveWay, Failed };
    // Sends the value and lets the cache follow it; Failed when the store
    // did not take it (while the link is away the value waits). Given
    // lastHeard, the store writes nothing over a change of another writer
    // made since that one (GaveWay).
    Sent Put(quint32 id, const QVariant& value, const EventOrigin* lastHeard = nullptr);
    // The value through the setter of its kind (or the conditional set),
    // and the write's sequence number.
    Sent Send(quint32 id, const QVariant& value, const EventOrigin* lastHeard, quint32& sequence);
    void Report(quint32 id, const QVariant& value, const timeval& when);

    Config* _config;
    int _configId;
    QTimer* _retryTimer;
    int _retryMs;
    // The wrapper Bind gave, while it lives.
    QPointer<DeviceWrapper> _wrapper;
    // The delivery of the changes that wait stopped at a wrapper that took
    // none; it goes on when the wrapper says it takes them (main thread).
    bool _stalled = false;
    int _runsHandedOver = 0;
    // Main thread: why what waits at the end is given up; the sets of the
    // runs handed over since the changes last reached the wrapper's
    // converter (DeviceWrapper::ChangesReached, as it stood then), and of
    // those the ones lost with the converter.
    LossCause _lossCause = LossCause::Stopped;
    quint64 _reachedAtHandOver = 0;
    int _unansweredSets = 0;
    int _unansweredLost = 0;
    // Guards the seven below and the additions to the backlog; never held
    // across a store call.
    QMutex _cacheMutex;
    // A wrapper was bound: changes wait for it.
    bool _bound = false;
    QHash<quint32, ChangeKind> _kinds;
    QHash<uint, QVariant> _cache;
    // Per id, the daemon's last value written (or waiting for the link):
    // what it writes back when the link stands again.
    QHash<uint, QVariant> _ownValues;
    // Per id, how many changes by other writers the cache has taken, so a
    // write knows whether one came in while it was on its way.
    QHash<uint, quint32> _othersTaken;
    // Per id, the sequence number of the daemon's last write sent: the echo
    // of an older one is stale.
    QHash<uint, quint32> _lastOwnWrite;
    // Per id, the origin of the last change the listeners heard (the
    // daemon's own echoes and others' changes alike).
    QHash<uint, EventOrigin> _heard;
    // Other writers' changes not yet handed to the wrapper.
    EventBacklog _backlog;
    // Changes heard so far (under the cache's lock), and a wait for the
    // next.
    quint64 _heardCount = 0;
    QWaitCondition _heardMore;
};

#endif
