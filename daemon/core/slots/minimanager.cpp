#include "minimanager.h"

#include <QDebug>
#include <QTimer>

#include <chrono>

#include "base/quoteddebug.h"
#include "configbacking.h"
#include "configserver.h"
#include "configwrapper.h"
#include "converterstop.h"
#include "lumo/lumotimestamp.h"
#include "paramlink/descriptortable.h"
#include "paramlink/replydeadline.h"
#include "putbackline.h"
#include "slotlines.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"
#include "wrappersource.h"
#include "zirudodorav.h"

namespace {

const eConfigID_t kBoxConfigId = 0;
const tovikconfig::ViveRode_t kBoxModelNumber = 1;

// Config 0 as the stop sees it: the slots freed as one within the time
// left, the box's store's requests ending then.
class BoxStop : public StopBoard {
public:
    BoxStop(SlotBoard& board, ConfigWrapper* box) : _board(board), _box(box) {}
    Together FreeSlots(const QVector<int>& freeing, std::chrono::milliseconds within) override
    {
        const auto deadline = _box->RepliesWithin(within);
        return _board.FreeAll(freeing);
    }
    bool Reachable() override { return _box->IsConnected(); }

private:
    SlotBoard& _board;
    ConfigWrapper* _box;
};

}

MiniManager::MiniManager(CAppIF* platform, WrapperSource* source, QObject* parent, const DaemonClock& clock,
                         StopView stop)
    : QObject(parent), _scanner(platform, this), _source(source), _handlers(SlotBoard::kSlotCount, nullptr),
      _mainCfg(nullptr), _server(nullptr), _probeTimer(new QTimer(this)), _clock(clock), _stop(std::move(stop))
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
        return;
    }
    // Until a converter's wrapper backs a slot's config, clients' sets of
    // it reach nobody; after a stop signal (one that came while the daemon
    // started) none is taken.
    if (!_stop.Stopping())
        ConfigBacking::Open();
    for (int slot = 0; slot < SlotBoard::kSlotCount; ++slot)
        ConfigBacking::Back(slot + 1, false);

    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(kBoxConfigId);
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, kBoxModelNumber);

    _mainCfg = new ConfigWrapper(kBoxConfigId, this);
    // The device slots and their count are Portvane's: another client's
    // set of one is put back at once, and said.
    _mainCfg->KeepOwnValues(_stop);
    PutBackLine* putBack = new PutBackLine(this, _clock);
    connect(_mainCfg, &ConfigWrapper::OwnValuesPutBack, putBack, [this, putBack](const QList<quint32>& ids) {
        QStringList names;
        for (quint32 id : ids) {
            ParamDescriptor* descriptor = _mainCfg->GetParamDescriptor(eParam_t(id));
            names << (descriptor ? QString::fromStdString(descriptor->GetParamIDName()) : QString::number(id));
        }
        putBack->PutBack(names);
    });
    if (!_mainCfg->Connect())
        qDebug("Error connecting to main config");

    _board.reset(new SlotBoard(_mainCfg));
    _board->ResolveIds();
    _board->InitAllFree();

    connect(&_scanner, &MiniScanner::DeviceAddedSignal, this, &MiniManager::DeviceAdded);
    if (_source)
        _source->SetWake([this] { ScanMinis(); });
    ScanMinis();
}

MiniManager::~MiniManager()
{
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
    return slot >= 0 && slot < _handlers.size() ? _handlers.at(slot) : nullptr;
}

void MiniManager::SayCount(int count)
{
    if (count >= 0)
        WarnQuoted(QString(slotline::kCount).arg(quint32(count)));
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
    return _handlers.contains(nullptr);
}

void MiniManager::ScheduleProbe()
{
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
    if (!_mainCfg || _stop.Stopping())
        return;
    if (_source)
        _source->BeginScan(scan);
    // Every free slot is asked for: a source whose converters answer later
    // looks for one per slot meanwhile. The scan ends for want of a
    // converter once the source looks at none.
    bool noneFound = false;
    for (int i = 0; i < _handlers.size(); ++i) {
        if (_handlers.at(i)) {
            DebugQuoted(QString(slotline::kOccupied).arg(i));
            continue;
        }
        ZiruDodorav* handler = _source ? ZiruDodorav::Create(*_source, i + 1, this) : nullptr;
        if (!handler) {
            if (!noneFound && !(_source && _source->Searching()))
                DebugQuoted(QString(slotline::kNoneFound).arg(i));
            noneFound = true;
            continue;
        }
        SlotBoard::Shown shown;
        shown.name = handler->GetModuleName();
        shown.serial = handler->GetSerialNumber();
        shown.type = handler->GetTypeCode();
        shown.status = handler->GetConnectionStatus();
        SayCount(_board->Announce(i, shown));
        _handlers[i] = handler;
        connect(handler, &QObject::destroyed, this, &MiniManager::MiniLeft);
        connect(handler, &ZiruDodorav::DeviceNameChange, this, &MiniManager::DeviceNameChanged);
        WarnQuoted(QString(slotline::kAdded).arg(i).arg(i + 1));
    }
    // No port is looked at until a slot is free: the converters there wait.
    if (_source && !HasFreeSlot())
        _source->EverySlotTaken(_handlers.size());
    ScheduleProbe();
}

void MiniManager::MiniLeft(QObject* handler)
{
    const int slot = SlotOf(handler);
    if (slot < 0) {
        qWarning("%s", slotline::kStrange);
        return;
    }
    _handlers[slot] = nullptr;
    // Once the daemon stops, config 0 waits for the stop, which frees the
    // slot with the others within its deadline.
    if (_stop.Stopping())
        _leftWhileStopping << slot;
    else
        SayCount(_board->Free(slot));
    WarnQuoted(QString(slotline::kLeft).arg(slot).arg(slot + 1));
    ScheduleProbe();
}

void MiniManager::Stop()
{
    Stop(_clock.NowMs());
}

void MiniManager::Stop(qint64 signalledMs)
{
    if (!_mainCfg || !_stop.Begin())
        return;
    _probeTimer->stop();
    if (_source)
        _source->Stop();
    std::vector<std::unique_ptr<ConverterStop>> stops;
    QVector<StopSlot*> occupied;
    for (int slot = 0; slot < _handlers.size(); ++slot) {
        ZiruDodorav* handler = _handlers.at(slot);
        if (!handler)
            continue;
        // Let go by the stop, not a departure.
        disconnect(handler, nullptr, this, nullptr);
        stops.emplace_back(new ConverterStop(slot, handler, [this, slot] {
            delete _handlers.at(slot);
            _handlers[slot] = nullptr;
        }));
        occupied << stops.back().get();
    }
    BoxStop box(*_board, _mainCfg);
    StopSequence(_clock, signalledMs).Run(occupied, _leftWhileStopping, &box);
    _leftWhileStopping.clear();
}

void MiniManager::DeviceNameChanged(QObject* handler)
{
    const int slot = SlotOf(handler);
    if (slot < 0)
        return;
    _board->Rename(slot, _handlers.at(slot)->GetModuleName());
}
