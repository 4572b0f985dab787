// Finds a converter on the USB serial ports, identifies it and builds the
// device wrapper of its model through the model directory. Between searches
// it remembers each port's outcome (probeschedule.h). What a port's turn
// does, and which ports a scan tries, is decided step by step from one
// table; the rule is stated there (scanstep.h). A converter that went with
// its port's node (unplugged, or plugged in again) is no failure: the port
// starts afresh, and is searched at once; plugged in again, in a hot-plug
// scan. A converter that waits for its hardware description waits until
// the description files change (watched while it waits, and looked at at
// each search), a hot-plug scan, or the next start.
#ifndef PORTVANE_DEVICEFACTORY_H
#define PORTVANE_DEVICEFACTORY_H

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

#include "daemonclock.h"
#include "descriptionwatch.h"
#include "probeschedule.h"
#include "scanstep.h"
#include "wrappersource.h"

class CAppIF;
class CCmdEngine;
class CErrorReportIF;
class CSerialIF;
class ModelDirectory;

class DeviceFactory : public WrapperSource {
public:
    // Whether the daemon stops: a converter lost then is probed no more.
    using Stopping = std::function<bool()>;

    // Every engine the factory makes uses the platform and the error sink;
    // all three outlive the factory's wrappers. Without a stopping
    // predicate, a stop signal that came.
    DeviceFactory(CAppIF* platform, CErrorReportIF* errorReport, const ModelDirectory* models,
                  const DaemonClock& clock = DaemonClock(), Stopping stopping = Stopping());

    void BeginScan(Scan scan) override;
    DeviceWrapper* CreateDeviceWrapper(quint32* connectionStatus, QObject* parent) override;
    qint64 NextProbeDelayMs() override;
    // Each converter on a port that a search would look at (there, not
    // held, not left alone for want of a model wrapper or of a hardware
    // description) waits for a slot: one line says so, once, and one more
    // when it is taken in a slot that came free.
    void EverySlotTaken(int slotCount) override;

    const ProbeSchedule& Schedule() const { return _schedule; }
    // Whether the description files are watched: while a converter waits
    // for them.
    bool WatchesDescriptions() const { return _descriptions.IsWatching(); }

private:
    struct Probe;
    struct Turn;

    static QString PortKey(const CSerialIF& port, int index);
    static QString ModuleTypeName(int moduleType);
    // The ports of the search, their schedules kept and the description
    // watch stopped when nothing waits for it; from a list that shows an
    // unplugged port back, the scan is a hot-plug one.
    QStringList BeginSearch(CSerialIF& port);
    // What is known of the port before its turn.
    ScanStep::Facts FactsOf(const QString& key);
    // The port's turn: a wrapper, or null when it is passed over.
    DeviceWrapper* TakeTurn(int index, const QString& key, Probe& probe, quint32* connectionStatus,
                            QObject* parent);
    // Lets the engine identify the converter on the open port.
    void Identify(const QString& key, CCmdEngine& engine, Turn& turn, quint32* connectionStatus);
    DeviceWrapper* Take(const QString& key, Probe& probe, const Turn& turn, QObject* parent);
    // A probe at the end of the port's pause that took no converter, for
    // the reason given.
    void PortFailed(const QString& key, ProbeSchedule::Failure failure, const QString& why);
    void PortTaken(const QString& key, int result, const ProbeVerdict::Verdict& verdict, int probesLeftOut);
    // The converter taken on the port was lost: it went with the port's
    // node (unplugged, or plugged in again), or it failed on its port.
    void PortLost(const QString& key, bool ran);
    // A converter of a model without a wrapper, said once per port node.
    void PortIdentified(const QString& key, const ProbeVerdict::PortHistory& before, int moduleType);
    // The converter cannot run for want of the description the engine names.
    void PortWaitsForBox(const QString& key, const CCmdEngine& engine);
    // The schedule's note of a step that passes the port over.
    void Note(ScanStep::Note note, const QString& key, int result, const CCmdEngine& engine,
              const ProbeVerdict::PortHistory& history);
    QString TypesDir() const;
    // Says when a port goes out.
    void ReportOut(const QString& key, const ProbeSchedule::Step& step, const QString& why);
    // The port is bound until the wrapper goes; the loss of its converter
    // counts as a failure of the port.
    void WatchForLoss(DeviceWrapper* wrapper, const QString& key);

    CAppIF* _platform;
    CErrorReportIF* _errorReport;
    const ModelDirectory* _models;
    ProbeSchedule _schedule;
    // Wrappers alive per port.
    QHash<QString, int> _bound;
    // The scan under way, and the ports it tried.
    Scan _scan = Scan::Due;
    QSet<QString> _tried;
    // The ports said to wait for a slot, until a search looks at them.
    QSet<QString> _waitingForSlot;
    DaemonClock _clock;
    Stopping _stopping;
    // Ends the loss connections when the factory goes.
    QObject _lossWatch;
    DescriptionWatch _descriptions;
    // The description files as the search under way found them.
    quint64 _boxState = 0;
};

#endif
