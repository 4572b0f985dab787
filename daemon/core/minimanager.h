// The box's four device slots: finds converters for free slots, keeps the
// box's device-slot parameters in step and frees a slot when its handler
// goes away, and every slot when the daemon stops in order.
#ifndef PORTVANE_MINIMANAGER_H
#define PORTVANE_MINIMANAGER_H

#include <QObject>
#include <QVector>

#include "miniscanner.h"
#include "wrappersource.h"

class CAppIF;
class ConfigServer;
class QTimer;
class ConfigWrapper;
class ZiruDodorav;

class MiniManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 4;
    // Connection status of a free slot ("No Device").
    static constexpr quint32 kFreeSlotStatus = 1;

    // The scanner relays the platform's hot-plug signals; the source finds
    // the converters. Both outlive the manager.
    MiniManager(CAppIF* platform, WrapperSource* source, QObject* parent = nullptr);
    ~MiniManager() override;

    // The handler in a slot (0-based), or null.
    ZiruDodorav* HandlerAt(int slot) const;
    ConfigWrapper* MainConfig() const { return _mainCfg; }
    // False when the converters' configs cannot be served (the port is
    // taken): the manager then touched neither the store nor a port.
    bool IsServing() const;
    // How long the stop may take to free the slots in config 0, all of
    // them together, whatever the box's store does.
    static constexpr int kFreeSlotsMs = 2000;

    // The daemon stops in order: each converter is given what its clients
    // set that still waits, then let go, and its slot is freed in config 0
    // as a departure frees it (no line says so). Slots the box's store did
    // not free by the deadline are named in a line. No converter is taken
    // afterwards.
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
    void InitDeviceParamIds();
    void InitMiniCount();
    void AdjustMiniCount(int delta);
    // The count moved by delta, kept within 0 to kSlotCount; the new
    // count, or -1 when config 0 has no count.
    int MoveMiniCount(int delta, bool* written = nullptr);
    void Scan(WrapperSource::Scan scan);
    // The count's id, or 0 with a message when config 0 does not know it.
    quint32 DeviceCountId();
    // True when config 0 took every value.
    bool PublishFreeSlot(int slot);
    int SlotOf(QObject* handler) const;
    bool HasFreeSlot() const;
    // Scans again when a port whose converter failed is due, while a slot
    // is free.
    void ScheduleProbe();

    MiniScanner _scanner;
    WrapperSource* _source;
    QVector<ZiruDodorav*> _handlers;
    ConfigWrapper* _mainCfg;
    ConfigServer* _server;
    QTimer* _probeTimer;
    bool _stopped;
};

#endif
