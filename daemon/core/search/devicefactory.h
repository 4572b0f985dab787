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
//
// Each port's probe (open, identify, bring the wrapper up) runs on the new
// converter's own work (converterwork.h), beside the others: a converter
// slow to answer holds no other probe, nor the converters in the slots.
// A search for a free slot hands over a wrapper a probe made, else starts
// one more probe when fewer run than free slots asked for in the scan; a
// probe that ends later wakes the search (Wake). Wrappers go out in the
// order their probes began, which is that of their ports at the start: a
// probe holds those begun after it for as long as it runs, however slowly
// the box runs it, and ends without a wrapper only when its converter is
// silent, answers busy or too slowly past the protocol's bounds, or is
// lost. A port left out before (tried again after its pause) lost its
// place: its probe holds none. The probes of a hot-plug scan are an order of their own: a
// converter plugged in is held by none that were being identified before
// it, and holds none of them. A converter lost while its wrapper is
// brought up is a failed probe: it never shows in a slot.
#ifndef PORTVANE_DEVICEFACTORY_H
#define PORTVANE_DEVICEFACTORY_H

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/daemonclock.h"
#include "protocol/ccommprotocol.h"
#include "descriptionwatch.h"
#include "probeschedule.h"
#include "scanstep.h"
#include "stopview.h"
#include "wrappersource.h"

class CAppIF;
class CCmdEngine;
class CErrorReportIF;
class CSerialIF;
class ModelDirectory;

class DeviceFactory : public WrapperSource {
public:
    // Every engine the factory makes uses the platform and the error sink;
    // all three outlive the factory's wrappers. Once the daemon stops (stop),
    // a converter lost is probed no more.
    DeviceFactory(CAppIF* platform, CErrorReportIF* errorReport, const ModelDirectory* models,
                  const DaemonClock& clock = DaemonClock(), StopView stop = StopView());
    // Gives up the probes that run (Stop).
    ~DeviceFactory() override;

    void BeginScan(Scan scan) override;
    DeviceWrapper* CreateDeviceWrapper(quint32* connectionStatus, QObject* parent) override;
    qint64 NextProbeDelayMs() override;
    // The probes that run end at once (their converters' waits end), and
    // no probe begins or hands a wrapper over from now on.
    void Stop() override;

    bool Searching() const override { return Probing() > 0; }
    // The probes that run.
    int Probing() const;
    // A probe of the port runs or holds its wrapper.
    bool ProbesPort(const QString& key) const;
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
    using Probes = std::vector<std::unique_ptr<Probe>>;

    static QString PortKey(const CSerialIF& port, int index);
    static QString ModuleTypeName(int moduleType);
    // The ports of the search, their schedules kept and the description
    // watch stopped when nothing waits for it; from a list that shows an
    // unplugged port back, the scan is a hot-plug one.
    QStringList BeginSearch(CSerialIF& port);
    // What is known of the port before its turn.
    ScanStep::Facts FactsOf(const QString& key);
    // Starts the probe of the next port the scan tries; false when none is
    // left to try.
    bool StartNextProbe();
    // The search runs again soon (Wake), once for what comes meanwhile.
    void WakeSoon();
    // The probe that ended with a wrapper which may go out now (no probe
    // of its order that began before it runs), if any.
    Probe* NextReady();
    // Forgets the probes that ended without a wrapper.
    void DropFailed();
    // The port's turn, from what was known of it at the start: the probe
    // ends with its wrapper, or none when the port is passed over.
    void TakeTurn(Probe& probe, Turn turn);
    // Lets the engine identify the converter on the open port.
    void Identify(const QString& key, CCmdEngine& engine, Turn& turn, quint32* connectionStatus);
    // The wrapper, or null when its converter was lost while it was
    // brought up (a failed probe).
    DeviceWrapper* Take(const QString& key, Probe& probe, const Turn& turn);
    // A probe at the end of the port's pause that took no converter, for
    // the reason given.
    void PortFailed(const QString& key, ProbeSchedule::Failure failure, const QString& why);
    void PortTaken(const QString& key, int result, const ProbeVerdict::Verdict& verdict, int probesLeftOut);
    // The converter taken on the port was lost: it went with the port's
    // node (unplugged, or plugged in again), or it failed on its port (how
    // its last unanswered command ended says whether it answered busy, too
    // slowly or too late, and lateMs how late). Lost while its wrapper was
    // brought up (taken with that result), it is a failed probe of the
    // port.
    void PortLost(const QString& key, bool ran, CCommProtocol::Unanswered unanswered, qint64 lateMs,
                  std::optional<int> takenWith = std::nullopt);
    // The failure of a converter that answered busy, too slowly or too
    // late, else NotOpened; and why, as the line says it (lateMs: how late).
    static ProbeSchedule::Failure AnsweringFailure(CCommProtocol::Unanswered unanswered);
    static QString Answering(ProbeSchedule::Failure failure, qint64 lateMs);
    // A converter of a model without a wrapper, said once per port node.
    void PortIdentified(const QString& key, const ProbeVerdict::PortHistory& before, int moduleType);
    // The converter cannot run for want of the description the engine names.
    void PortWaitsForBox(const QString& key, const CCmdEngine& engine);
    // The schedule's note of a step that passes the port over.
    void Note(ScanStep::Note note, const QString& key, int result, const CCmdEngine& engine,
              const ProbeVerdict::PortHistory& history);
    QString TypesDir() const;
    // Says when a port goes out, for the failure.
    void ReportOut(const QString& key, const ProbeSchedule::Step& step, const QString& why,
                   ProbeSchedule::Failure failure);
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
    StopView _stop;
    // Ends the loss connections and the queued wake-ups when the factory
    // goes.
    QObject _lossWatch;
    // The probes of the search, running or ended with a wrapper, in the
    // order they began.
    Probes _probes;
    // The order the probes begun now go out in: 0 for those of the start
    // and of the searches after pauses, one of its own for each hot-plug
    // scan (counted in _hotPlugs).
    quint64 _order = 0;
    quint64 _hotPlugs = 0;
    // The free slots the scan asked for so far, and the ports as the scan
    // found them (once it searched).
    int _asked = 0;
    bool _searched = false;
    QStringList _keys;
    bool _wakeDue = false;
    // A hot-plug scan has ports left to try: a scan that begins while its
    // probes run goes on with it.
    bool _hotPlugLeft = false;
    bool _stopped = false;
    // The identification result of the last probe that identified during
    // a call of CreateDeviceWrapper.
    quint32 _lastStatus = 0;
    bool _identified = false;
    DescriptionWatch _descriptions;
    // The description files as the search under way found them.
    quint64 _boxState = 0;
};

#endif
