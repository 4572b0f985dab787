// The box's four device slots: finds converters for free slots, keeps the
// box's device-slot parameters in step with them (slotboard.h) and frees a
// slot when its handler goes away, and every slot when the daemon stops in
// order (stopsequence.h).
#ifndef PORTVANE_MINIMANAGER_H
#define PORTVANE_MINIMANAGER_H

#include <QObject>
#include <QVector>

#include <memory>

#include "base/daemonclock.h"
#include "miniscanner.h"
#include "slotboard.h"
#include "stopview.h"
#include "wrappersource.h"

class CAppIF;
class ConfigServer;
class QTimer;
class ConfigWrapper;
class ZiruDodorav;

class MiniManager : public QObject {
    Q_OBJECT
public:
    // The scanner relays the platform's hot-plug signals; the source finds
    // the converters. Both outlive the manager. The stop's deadlines are
    // read on clock; whether the daemon stops, on stop (Stop begins it).
    MiniManager(CAppIF* platform, WrapperSource* source, QObject* parent = nullptr,
                const DaemonClock& clock = DaemonClock(), StopView stop = StopView());
    ~MiniManager() override;

    // The handler in a slot (0-based), or null.
    ZiruDodorav* HandlerAt(int slot) const;
    ConfigWrapper* MainConfig() const { return _mainCfg; }
    // False when the converters' configs cannot be served (the port is
    // taken): the manager then touched neither the store nor a port.
    bool IsServing() const;

    // The daemon stops in order (stopsequence.h), its deadlines counted
    // from signalledMs on the manager's clock; no converter is taken
    // afterwards. Without a time, from now.
    void Stop(qint64 signalledMs);
    void Stop();

public slots:
    void MiniLeft(QObject* handler);
    // Fills free slots from the ports that are due.
    void ScanMinis();
    void DeviceNameChanged(QObject* handler);

private slots:
    // Hot-plug: a scan that tries every free port.
    void DeviceAdded();

private:
    // Says the count config 0 was given ("Rozo deviceCount %1"), or that
    // there is no config 0 to give it to.
    void SayCount(int count);
    void Scan(WrapperSource::Scan scan);
    int SlotOf(QObject* handler) const;
    bool HasFreeSlot() const;
    // Scans again when a port whose converter failed is due, while a slot
    // is free.
    void ScheduleProbe();
    MiniScanner _scanner;
    WrapperSource* _source;
    QVector<ZiruDodorav*> _handlers;
    ConfigWrapper* _mainCfg;
    std::unique_ptr<SlotBoard> _board;
    ConfigServer* _server;
    QTimer* _probeTimer;
    DaemonClock _clock;
    StopView _stop;
    // Slots whose converter left once the daemon stops: the stop frees them
    // in config 0 with the others.
    QVector<int> _leftWhileStopping;
};

#endif
