/*
 * Keeps the box's four device slots filled and published. The constructor starts the config
 * server, leaves every slot config unbacked, rebuilds config 0's descriptor table, connects to it,
 * resolves the slot parameter ids and resets the count and slot values. Scans come from hot-plug,
 * the source's wake callback or the probe timer. Each scan fills free slots in index order with
 * handlers the source creates, writing each handler's name, serial, type and status into config 0
 * and raising the count. A handler's destruction frees its slot through MiniLeft, Stop deletes
 * every handler under one reply deadline, and _handlers, indexed by 0-based slot, is the record of
 * which slots are taken.
 */
#include "minimanager.h"

#include <QDebug>
#include <QStringList>
#include <QTimer>

#include <unistd.h>

#include <chrono>

#include "configbacking.h"
#include "configserver.h"
#include "configwrapper.h"
#include "lossline.h"
#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"
#include "base/quoteddebug.h"
#include "slotlines.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"
#include "wrappersource.h"
#include "zirudodorav.h"

namespace {

// Ids of the device-slot parameters in config 0, by slot; resolved once
// for the process. Unresolved entries stay 0.
struct SlotParamIds {
    QVector<quint32> type;
    QVector<quint32> serial;
    QVector<quint32> name;
    QVector<quint32> status;
    bool resolved = false;
};

SlotParamIds sIds;

const eConfigID_t kBoxConfigId = 0;
const tovikconfig::ViveRode_t kBoxModelNumber = 1;
const char kDeviceCountName[] = "eParamID_DeviceCount";

}

MiniManager::MiniManager(CAppIF* platform, WrapperSource* source, QObject* parent)
    : QObject(parent), _scanner(platform, this), _source(source), _handlers(kSlotCount, nullptr),
      _mainCfg(nullptr), _server(nullptr), _probeTimer(new QTimer(this)), _stopped(false)
{
    _probeTimer->setSingleShot(true);
    // A coarse timer may fire a little early, before the port is due: one
    // scan more for nothing.
    _probeTimer->setTimerType(Qt::PreciseTimer);
    connect(_probeTimer, &QTimer::timeout, this, &MiniManager::ScanMinis);
    Lumo::registerTimeStampMetaType();
    _server = new ConfigServer(this);
    if (!_server->IsRunning()) {
        // A second daemon would take the first one's store values and ports.
        qWarning("Cannot serve the converters' configs on port %d; is another Portvane running? Stopping.",
                 ConfigServer::kPort);
        // Returning here leaves _mainCfg null, and Scan, Stop, InitMiniCount and AdjustMiniCount
        // all check it before doing anything.
        return;
    }
    // Until a converter's wrapper backs a slot's config, clients' sets of
    // it reach nobody.
    for (int slot = 0; slot < kSlotCount; ++slot)
        ConfigBacking::Back(slot + 1, false);

    // Slot configs are numbered 1 to kSlotCount, and config 0 is the box's own. Its table is
    // cleared before the box model's descriptors are added, so it holds only those.
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(kBoxConfigId);
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, kBoxModelNumber);

    // A failed connect is only logged, and the manager carries on.
    _mainCfg = new ConfigWrapper(kBoxConfigId, this);
    if (!_mainCfg->Connect())
        qDebug("Error connecting to main config");

    // The ids must be resolved before InitMiniCount, which writes through them.
    InitDeviceParamIds();
    InitMiniCount();

    connect(&_scanner, &MiniScanner::DeviceAddedSignal, this, &MiniManager::DeviceAdded);
    // The destructor clears this wake callback again.
    if (_source)
        _source->SetWake([this] { ScanMinis(); });
    // The first scan fills what it can at start-up and arms the probe timer.
    ScanMinis();
}

MiniManager::~MiniManager()
{
    // The wake was set only when construction got past the server check, and a non-null _mainCfg
    // marks that.
    if (_source && _mainCfg)
        _source->SetWake(nullptr);
    // Handlers going now must not touch the slots of a manager half gone.
    for (ZiruDodorav* handler : _handlers)
        if (handler)
            disconnect(handler, nullptr, this, nullptr);
}

bool MiniManager::IsServing() const
{
    return _server && _server->IsRunning();
}

ZiruDodorav* MiniManager::HandlerAt(int slot) const
{
    // A slot out of range gives null instead of indexing past the vector.
    return slot >= 0 && slot < _handlers.size() ? _handlers.at(slot) : nullptr;
}

void MiniManager::InitDeviceParamIds()
{
    // Once the ids are resolved they are reused, so a later manager in the same process resolves
    // nothing.
    if (sIds.resolved || !_mainCfg)
        return;
    struct Pass {
        const char* format;
        QVector<quint32>* ids;
    };
    const Pass passes[] = {
        {"eParamID_Device_%1_Type", &sIds.type},
        {"eParamID_Device_%1_SN", &sIds.serial},
        {"eParamID_Device_%1_Name", &sIds.name},
        {"eParamID_Device_%1_CxnStatus", &sIds.status},
    };
    for (const Pass& pass : passes) {
        *pass.ids = QVector<quint32>(kSlotCount, 0);
        for (int d = 1; d <= kSlotCount; ++d) {
            // The names count slots from 1: the Type pass with d 2 looks up eParamID_Device_2_Type
            // and stores it at index 1.
            const QString name = QString(pass.format).arg(d);
            ParamDescriptor* descriptor = _mainCfg->GetParamDescriptor(name);
            if (descriptor)
                (*pass.ids)[d - 1] = quint32(descriptor->GetParamID());
            else
                DebugQuoted(QString("Not found param: %1").arg(name));
        }
    }
    sIds.resolved = true;
}

quint32 MiniManager::DeviceCountId()
{
    ParamDescriptor* descriptor = _mainCfg->GetParamDescriptor(QString(kDeviceCountName));
    if (!descriptor) {
        DebugQuoted(QString("Not found param: %1").arg(kDeviceCountName));
        return 0;
    }
    return quint32(descriptor->GetParamID());
}

bool MiniManager::PublishFreeSlot(int slot)
{
    // Each set is evaluated before the && with taken, so every value is written even after an
    // earlier one fails. value() gives 0 for an index out of range, the same id as an unresolved
    // parameter.
    bool taken = _mainCfg->SetParamValue(sIds.type.value(slot), 0u);
    taken = _mainCfg->SetParamValue(sIds.serial.value(slot), QString("")) && taken;
    taken = _mainCfg->SetParamValue(sIds.name.value(slot), QString("")) && taken;
    return _mainCfg->SetParamValue(sIds.status.value(slot), kFreeSlotStatus) && taken;
}

void MiniManager::InitMiniCount()
{
    if (!_mainCfg)
        return;
    const quint32 countId = DeviceCountId();
    if (countId) {
        // The count starts at 0 because no handler is held yet.
        _mainCfg->SetParamValue(countId, 0u);
        WarnQuoted(QString(slotline::kCountInitialized));
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        _mainCfg->SetParamValue(sIds.name.value(slot), QString(""));
        _mainCfg->SetParamValue(sIds.serial.value(slot), QString(""));
        _mainCfg->SetParamValue(sIds.type.value(slot), 0u);
        _mainCfg->SetParamValue(sIds.status.value(slot), kFreeSlotStatus);
    }
}

void MiniManager::AdjustMiniCount(int delta)
{
    if (!_mainCfg) {
        static const char text[] = "AdjustMiniCount(): _mainCfg == NULL!\n";
        ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
        (void)written;
        return;
    }
    // A negative count means config 0 has no count parameter, so no line is written.
    const int count = MoveMiniCount(delta);
    if (count >= 0)
        WarnQuoted(QString(slotline::kCount).arg(quint32(count)));
}

int MiniManager::MoveMiniCount(int delta, bool* written)
{
    const quint32 countId = DeviceCountId();
    if (!countId)
        return -1;
    int count = 0;
    // The count is read back from config 0 each time rather than kept in the manager.
    _mainCfg->GetParamValue(countId, count);
    // Another writer may have set the count: it stays one the box's table
    // holds, which its store takes.
    count = qBound(0, count + delta, int(kSlotCount));
    // With the clamp, a count of 4 with delta +1 writes 4, and a count of 0 with delta -1 writes
    // 0. written reports whether config 0 took the value.
    const bool taken = _mainCfg->SetParamValue(countId, quint32(count));
    if (written)
        *written = taken;
    return count;
}

int MiniManager::SlotOf(QObject* handler) const
{
    for (int i = 0; i < _handlers.size(); ++i)
        if (static_cast<QObject*>(_handlers.at(i)) == handler)
            return i;
    return -1;
}

bool MiniManager::HasFreeSlot() const
{
    // A null entry is a free slot.
    return _handlers.contains(nullptr);
}

void MiniManager::ScheduleProbe()
{
    // With no source or no free slot there is nothing to probe, so the timer stops. A negative
    // delay from the source stops it as well.
    const qint64 delay = _source && HasFreeSlot() ? _source->NextProbeDelayMs() : -1;
    if (delay < 0)
        _probeTimer->stop();
    else
        _probeTimer->start(int(qMin<qint64>(delay, 24 * 3600 * 1000)));
}

void MiniManager::DeviceAdded()
{
    Scan(WrapperSource::Scan::HotPlug);
}

void MiniManager::ScanMinis()
{
    Scan(WrapperSource::Scan::Due);
}

void MiniManager::Scan(WrapperSource::Scan scan)
{
    // Nothing is scanned after Stop, or when construction stopped at the server check.
    if (!_mainCfg || _stopped)
        return;
    if (_source)
        _source->BeginScan(scan);
    for (int i = 0; i < _handlers.size(); ++i) {
        if (_handlers.at(i)) {
            DebugQuoted(QString(slotline::kOccupied).arg(i));
            continue;
        }
        // Create gets the slot number counted from 1.
        ZiruDodorav* handler = _source ? ZiruDodorav::Create(*_source, i + 1, this) : nullptr;
        // A slot the source cannot fill ends the whole scan, and later free slots wait for the
        // next scan.
        if (!handler) {
            DebugQuoted(QString(slotline::kNoneFound).arg(i));
            ScheduleProbe();
            return;
        }
        _mainCfg->SetParamValue(sIds.name.value(i), handler->GetModuleName());
        _mainCfg->SetParamValue(sIds.serial.value(i), handler->GetSerialNumber());
        _mainCfg->SetParamValue(sIds.type.value(i), handler->GetTypeCode());
        _mainCfg->SetParamValue(sIds.status.value(i), handler->GetConnectionStatus());
        AdjustMiniCount(+1);
        _handlers[i] = handler;
        // destroyed is connected only after the slot holds the handler, so MiniLeft can find it.
        connect(handler, &QObject::destroyed, this, &MiniManager::MiniLeft);
        connect(handler, &ZiruDodorav::DeviceNameChange, this, &MiniManager::DeviceNameChanged);
        WarnQuoted(QString(slotline::kAdded).arg(i).arg(i + 1));
    }
    // Once every slot is filled, HasFreeSlot is false and the probe timer stops.
    ScheduleProbe();
}

void MiniManager::MiniLeft(QObject* handler)
{
    const int slot = SlotOf(handler);
    if (slot < 0) {
        qWarning("%s", slotline::kStrange);
        return;
    }
    // The slot is nulled before ScheduleProbe so that HasFreeSlot sees it free and the timer is
    // armed again.
    PublishFreeSlot(slot);
    AdjustMiniCount(-1);
    _handlers[slot] = nullptr;
    WarnQuoted(QString(slotline::kLeft).arg(slot).arg(slot + 1));
    ScheduleProbe();
}

void MiniManager::Stop()
{
    if (!_mainCfg || _stopped)
        return;
    _stopped = true;
    // Stopping the timer and setting _stopped keep any scan, whether timed, hot-plug or wake, from
    // refilling slots while handlers are deleted.
    _probeTimer->stop();
    // Every handler finishes before any handler is deleted.
    for (ZiruDodorav* handler : _handlers)
        if (handler)
            handler->FinishBeforeStop();
    // One deadline for every write of the slots: a store that hangs (its
    // connection open, no answers) holds the stop no longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFreeSlotsMs);
    LimitRepliesUntil(deadline);
    QStringList notFreed;
    for (int slot = 0; slot < _handlers.size(); ++slot) {
        ZiruDodorav* handler = _handlers.at(slot);
        if (!handler)
            continue;
        // Disconnecting first keeps destroyed from reaching MiniLeft, which would free the slot
        // and lower the count a second time.
        disconnect(handler, nullptr, this, nullptr);
        _handlers[slot] = nullptr;
        delete handler;
        // counted stays false when config 0 has no count, so that slot is reported as not freed.
        bool counted = false;
        const bool published = PublishFreeSlot(slot);
        MoveMiniCount(-1, &counted);
        if (!published || !counted)
            notFreed.append(QString::number(slot + 1));
    }
    EndReplyLimit();
    // Lines held back by their second go out before the process ends.
    LossLine::SayAllHeld();
    if (notFreed.isEmpty())
        return;
    // A connected store that did not answer in time is told apart from a store that could not be
    // reached.
    const QString why = _mainCfg->IsConnected()
                            ? QString(slotline::kNotFreedNoAnswer).arg(kFreeSlotsMs / 1000)
                            : QString(slotline::kNotFreedUnreachable);
    WarnQuoted(QString(slotline::kNotFreed).arg(notFreed.join(", "), why));
}

void MiniManager::DeviceNameChanged(QObject* handler)
{
    const int slot = SlotOf(handler);
    // A handler not in any slot is ignored, and the new name is read back from the handler itself.
    if (slot < 0)
        return;
    ZiruDodorav* h = _handlers.at(slot);
    _mainCfg->SetParamValue(sIds.name.value(slot), h->GetModuleName());
}
