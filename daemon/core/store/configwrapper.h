// The daemon's connection to one config of the parameter store. Values go
// out through typed setters, or several as one (WriteTogether). A cache of
// the store's value per id, kept in the store's order of changes, drops
// unchanged writes. The bound wrapper's state (SetConfigState) is written
// only where it moved, or where the store no longer holds it: an id whose
// value is the one last published, while the cache still holds that value,
// costs no conversion and no write (another writer's value in the cache,
// a set the converter did not take for one, is written over). The store says who wrote each change: the echoes of
// the daemon's own writes are not passed on; other writers' changes go to
// the bound wrapper's delivery (changedelivery.h), where they wait for it,
// and so does a client's set of the value the config showed (the server
// has the store tell it, ConfigServer): the converter may no longer hold
// what the config showed.
// A value the device wrapper publishes for an id whose newer change by
// another writer still waits there is not written: it would put an older
// value over one the store already acknowledged, and the waiting change is
// handled in turn. For a config of this process the store itself decides,
// under its lock, also for a change whose event has not come in yet
// (SetValueUnlessChangedSince).
//
// The box's store (config 0) runs in another process. While it cannot be
// had at start, it is asked for again with a growing pause; once had, the
// store library keeps the link through the store's restarts. Whenever the
// link stands again, the daemon writes back what it owns, as one: the last
// value it wrote of each id, also those written while the link was away.
// Values it only heard from other writers are not written back: the store
// holds them, and a restarted store holds what was written to it since.
// Where the daemon keeps its own values (KeepOwnValues: config 0's device
// slots), another writer's change of one is put back at once.
#ifndef PORTVANE_CONFIGWRAPPER_H
#define PORTVANE_CONFIGWRAPPER_H

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "configdevicestate.h"
#include "paramlink/config.h"
#include "paramlink/configlink.h"
#include "paramlink/settogether.h"
#include "stopview.h"

class ChangeDelivery;
class DeviceWrapper;
class ParamDescriptor;
class QTimer;
class ReplyDeadline;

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

    // The wrapper takes the config's other writers' changes (through a
    // delivery of its own, made here) and publishes into it. Before
    // Connect.
    void Bind(DeviceWrapper* wrapper);
    // The delivery of the bound wrapper; null before Bind.
    ChangeDelivery* Delivery() const { return _delivery; }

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

    // Values that only make sense together (ids with values of the kinds
    // the setters take), sent as one whatever the cache holds
    // (SetValuesTogether). Sent (Taken, Refused, NoAnswer), they are the
    // daemon's own from then on; while the link is away they wait for it
    // as one (NotSent); NotSent while it stands, nothing of them is kept.
    typedef QVector<QPair<quint32, QVariant>> Values;
    Together WriteTogether(const Values& values);

    // The values the daemon wrote are its own, whoever else writes them:
    // another writer's change of one is put back at once, as one write
    // with the daemon's other values changed meanwhile (OwnValuesPutBack
    // names them), until the daemon stops: from then on config 0's slots
    // are the stop's, and another writer's change stays. Before Connect.
    void KeepOwnValues(StopView until)
    {
        _keepsOwn = true;
        _ownUntil = std::move(until);
    }

    // Waits at most within until the config's listeners have heard every
    // change the store took; the changes by other writers they have not
    // heard by then (WaitListenersHeard). 0 without a connection.
    int WaitHeard(std::chrono::milliseconds within);
    // Sees each connection's wait to hear as it begins (its config id and
    // bound), as a test holds them to the stop's time; null: none.
    using HearingWatch = std::function<void(int configId, std::chrono::milliseconds within)>;
    static void WatchHearing(HearingWatch watch);
    // The bound wrapper's changes end (its converter goes, clients' sets
    // refused): what the store took reaches the delivery within hearWithin,
    // and nothing comes in afterwards. The changes by other writers the
    // listener has not heard by then, for the caller to give up; a change
    // the listener is being handed at that moment is not among them: the
    // count falls short rather than count one twice. Called once a
    // converter, by its end (tests count the calls).
    virtual int EndChanges(std::chrono::milliseconds hearWithin);

    // Store callbacks, on the store library's thread.
    int IntegerChanged(eParam_t id, int value, timeval when) override;
    int StringChanged(eParam_t id, std::string& value, timeval when) override;
    int DataChanged(eParam_t id, std::string& bytes, timeval when) override;
    void LinkLost(Config* config) override;
    void LinkRestored(Config* config) override;

    // While the guard lives, each request to the store through this config
    // is answered or given up within the time (ReplyDeadline).
    std::unique_ptr<ReplyDeadline> RepliesWithin(std::chrono::milliseconds within) const;

signals:
    // Another writer changed these own values; the daemon's were put back.
    void OwnValuesPutBack(const QList<quint32>& ids);
    // From the store's thread, queued to ReportLost and ReportRestored on
    // the main thread: a connection made there carries the call, so no
    // memory of the store's thread is handed over but under a lock
    // ThreadSanitizer sees.
    void LinkLostHeard();
    void LinkRestoredHeard();

public slots:
    void SetConfigState(const ConfigDeviceState_t state);

private slots:
    // Writes back the own values another writer changed (KeepOwnValues).
    void PutOwnBack();
    // Asks for the config again after a failed Connect.
    void Retry();
    void ReportLost();
    void ReportRestored();

private:
    void Release();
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
    // Values sent as one: the store's outcome; the cache and the daemon's
    // own values follow what was sent.
    Together SendTogether(const Values& values);
    void Report(quint32 id, const QVariant& value, const timeval& when);

    Config* _config;
    int _configId;
    QTimer* _retryTimer;
    int _retryMs;
    // Made by Bind; a child.
    ChangeDelivery* _delivery = nullptr;
    bool _keepsOwn = false;
    StopView _ownUntil;
    // A PutOwnBack is on its way.
    std::atomic<bool> _putBackDue{false};
    // Guards the five below; never held across a store call. A standard
    // mutex, which ThreadSanitizer sees (Debian's Qt locks its own where it
    // cannot).
    std::mutex _cacheMutex;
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

    // Per id, the bound wrapper's value as SetConfigState last wrote it and
    // its store form. Main thread only.
    struct Published {
        QVariant value;
        QVariant stored;
    };
    QHash<uint, Published> _published;
};

#endif
