#include "devicefactory.h"

#include <QDebug>
#include <QString>
#include <QStringList>

#include <memory>

#include "catalog/assemblyrecords.h"
#include "catalog/descriptionpaths.h"
#include "catalog/cmoduletype.h"
#include "connectresult.h"
#include "devicefactorylines.h"
#include "devicewrapper.h"
#include "engine/ccmdengine.h"
#include "modeldirectory.h"
#include "probeverdict.h"
#include "stopsignals.h"
#include "platform/cappif.h"
#include "platform/portnode.h"
#include "base/quoteddebug.h"
#include "serial/cserialif.h"

ModelDirectory::~ModelDirectory() = default;

WrapperSource::~WrapperSource() = default;

void WrapperSource::BeginScan(Scan) {}

qint64 WrapperSource::NextProbeDelayMs()
{
    return -1;
}

void WrapperSource::EverySlotTaken(int) {}

DeviceFactory::DeviceFactory(CAppIF* platform, CErrorReportIF* errorReport, const ModelDirectory* models,
                             const DaemonClock& clock, Stopping stopping)
    : _platform(platform), _errorReport(errorReport), _models(models), _clock(clock),
      _stopping(stopping ? std::move(stopping) : Stopping(&StopSignals::Came))
{
}

QString DeviceFactory::ModuleTypeName(int moduleType)
{
    if (moduleType < 0 || moduleType >= CModuleType::kModuleTypeCount)
        return CModuleType::_moduleTypeIDNames[0].name;
    return CModuleType::_moduleTypeIDNames[size_t(moduleType)].name;
}

QString DeviceFactory::PortKey(const CSerialIF& port, int index)
{
    const QString name = port.GetPortName(index);
    return name.isEmpty() ? QStringLiteral("#%1").arg(index) : name;
}

void DeviceFactory::ReportOut(const QString& key, const ProbeSchedule::Step& step, const QString& why)
{
    if (step.wentOut)
        qWarning("The converter on %s is left out (%s); probing it again in %lld s, then at pauses growing to %lld s",
                 qUtf8Printable(key), qUtf8Printable(why), static_cast<long long>(step.pause / 1000),
                 static_cast<long long>(ProbeSchedule::kLongestPauseMs / 1000));
}

void DeviceFactory::PortFailed(const QString& key, ProbeSchedule::Failure failure, const QString& why)
{
    ReportOut(key, _schedule.Failed(key, failure, _clock.NowMs()), why);
}

void DeviceFactory::PortTaken(const QString& key, int result, const ProbeVerdict::Verdict& verdict,
                              int probesLeftOut)
{
    _schedule.Taken(key, result);
    if (!verdict.takenAgain)
        return;
    const QString line = probesLeftOut == 0
                             ? QString(factoryline::kTakenAtFirst).arg(key)
                             : QString(factoryline::kTakenAgain).arg(key, QString::number(probesLeftOut));
    qWarning("%s", qUtf8Printable(line));
}

void DeviceFactory::PortLost(const QString& key, bool ran)
{
    const PortNode node = PortNode::Of(key);
    if (_schedule.Moved(key, node)) {
        _schedule.Unplugged(key, node);
        qInfo("%s", qUtf8Printable(QString(factoryline::kUnplugged).arg(key)));
        return;
    }
    const ProbeSchedule::Step step = _schedule.Lost(key, ran, _clock.NowMs());
    // Nothing is probed once the daemon stops.
    if (!_stopping())
        ReportOut(key, step, ran ? QStringLiteral("lost after it ran") : QStringLiteral("lost before it ran"));
}

void DeviceFactory::PortIdentified(const QString& key, const ProbeVerdict::PortHistory& before, int moduleType)
{
    const bool isNew = _schedule.Identified(key);
    if (before.out) {
        const QString line = before.probesLeftOut == 0
                                 ? QString(factoryline::kAnswersAtFirst).arg(key)
                                 : QString(factoryline::kAnswersAgain).arg(key, QString::number(before.probesLeftOut));
        qWarning("%s", qUtf8Printable(line));
    }
    if (isNew)
        qInfo("The converter on %s is identified as module type %d (%s); its model has no wrapper: it is left "
              "alone until it is plugged in again",
              qUtf8Printable(key), moduleType, qUtf8Printable(ModuleTypeName(moduleType)));
}

void DeviceFactory::WatchForLoss(DeviceWrapper* wrapper, const QString& key)
{
    ++_bound[key];
    // A wrapper may report its loss more than once before it goes. It is
    // alive while it reports.
    auto reported = std::make_shared<bool>(false);
    QObject::connect(wrapper, &DeviceWrapper::CommError, &_lossWatch, [this, key, reported, wrapper] {
        if (!*reported)
            PortLost(key, wrapper->HasRun());
        *reported = true;
    });
    // Its slot is free again only once it is gone.
    QObject::connect(wrapper, &QObject::destroyed, &_lossWatch, [this, key] {
        if (--_bound[key] <= 0)
            _bound.remove(key);
    });
}

void DeviceFactory::BeginScan(Scan scan)
{
    _scan = scan;
    _tried.clear();
}

qint64 DeviceFactory::NextProbeDelayMs()
{
    return _schedule.NextDueIn(_clock.NowMs());
}

void DeviceFactory::EverySlotTaken(int slotCount)
{
    std::unique_ptr<CSerialIF> port(_platform->CreateSerialIF());
    port->EnumeratePorts();
    QSet<QString> present;
    for (int i = 0; i < port->GetPortCount(); ++i) {
        const QString key = PortKey(*port, i);
        present.insert(key);
        // A port plugged in anew since it was left alone is new.
        const bool leftAlone = _schedule.LeftAlone(key) && !_schedule.Moved(key, PortNode::Of(key));
        if (_bound.contains(key) || leftAlone || _waitingForSlot.contains(key))
            continue;
        _waitingForSlot.insert(key);
        qWarning("%s", qUtf8Printable(QString(factoryline::kWaitsForSlot).arg(key).arg(slotCount)));
    }
    // A converter gone waits no more.
    _waitingForSlot.intersect(present);
}

QString DeviceFactory::TypesDir() const
{
    return DescriptionPaths::TypesDir(_platform->GetResourceDir());
}

void DeviceFactory::PortWaitsForBox(const QString& key, const CCmdEngine& engine)
{
    const CCmdEngine::MissingDescription& missing = engine.GetMissingDescription();
    if (_schedule.WaitsForBox(key, _boxState))
        qWarning("The converter on %s waits for hardware description %s, which does not load (%s): replace it with "
                 "the shipped one (apt-get install --reinstall portvane) or mend it; the converter is tried again "
                 "when a file under %s changes",
                 qUtf8Printable(key), qUtf8Printable(missing.path), qUtf8Printable(missing.why),
                 qUtf8Printable(TypesDir()));
    _descriptions.Watch(TypesDir(), _boxState, [this] { Wake(); });
}

void DeviceFactory::Note(ScanStep::Note note, const QString& key, int result, const CCmdEngine& engine,
                         const ProbeVerdict::PortHistory& history)
{
    switch (note) {
    case ScanStep::Note::None:
        break;
    case ScanStep::Note::NotOpened:
        _schedule.Failed(key, ProbeSchedule::Failure::NotOpened, _clock.NowMs());
        break;
    case ScanStep::Note::NoAnswer:
        PortFailed(key, ProbeSchedule::Failure::NoAnswer, QStringLiteral("no usable answer: result %1").arg(result));
        break;
    case ScanStep::Note::NoModuleType:
        PortFailed(key, ProbeSchedule::Failure::NoModuleInfo,
                   QStringLiteral("no module information: result %1").arg(result));
        break;
    case ScanStep::Note::TriedEarly:
        _schedule.TriedEarly(key);
        break;
    case ScanStep::Note::Identified:
        PortIdentified(key, history, engine.GetModuleTypeRead());
        break;
    case ScanStep::Note::WaitsForBox:
        PortWaitsForBox(key, engine);
        break;
    }
}

// The engine a search identifies converters with, and what it made for the
// converter on the port whose turn it is. A wrapper built takes them over.
struct DeviceFactory::Probe {
    std::unique_ptr<AssemblyRecords> records = std::make_unique<AssemblyRecords>();
    std::unique_ptr<CModuleType> moduleRecord = std::make_unique<CModuleType>();
    std::unique_ptr<CCmdEngine> engine;
};

// What a port's turn found out so far.
struct DeviceFactory::Turn {
    ScanStep::Facts facts;
    int result = 0;
    WrapperMaker make = nullptr;
    ProbeVerdict::PortHistory history;
    ProbeVerdict::Verdict verdict;
    // The port was said to wait for a slot.
    bool waitedForSlot = false;
};

QStringList DeviceFactory::BeginSearch(CSerialIF& port)
{
    // Taken before any description is read: a change while the converters
    // are identified is seen by the next search.
    _boxState = DescriptionWatch::StateOf(TypesDir());
    _schedule.BoxChanged(_boxState);

    port.EnumeratePorts();
    QStringList keys;
    for (int i = 0; i < port.GetPortCount(); ++i)
        keys.append(PortKey(port, i));
    // A port whose converter was unplugged, listed with a node again, is a
    // hot-plug, whose event's scan may have passed the port over while its
    // wrapper held it: the scan is one from this search on. Decided on the
    // list the search tries, never on an earlier look.
    for (const QString& unplugged : _schedule.UnpluggedPorts())
        if (keys.contains(unplugged) && PortNode::Of(unplugged) != PortNode())
            _scan = Scan::HotPlug;
    _schedule.KeepOnly(keys);
    if (!_schedule.AnyWaitsForBox())
        _descriptions.Stop();
    return keys;
}

ScanStep::Facts DeviceFactory::FactsOf(const QString& key)
{
    ScanStep::Facts facts;
    // A bound port is not opened again, also when its path leads to a new
    // node: its wrapper notices the loss first, and the node is looked at
    // once the wrapper is gone.
    facts.bound = _bound.contains(key);
    facts.tried = _tried.contains(key);
    facts.hotPlug = _scan == Scan::HotPlug;
    if (!facts.bound && !facts.tried) {
        _schedule.Meet(key, PortNode::Of(key));
        facts.due = _schedule.IsDue(key, _clock.NowMs());
    }
    return facts;
}

void DeviceFactory::Identify(const QString& key, CCmdEngine& engine, Turn& turn, quint32* connectionStatus)
{
    turn.result = engine.Open(QString());
    if (connectionStatus)
        *connectionStatus = ConnectResult::ConnectionStatusFor(turn.result);
    const bool fatal = ConnectResult::IsFatal(turn.result);
    if (fatal)
        WarnQuoted(QString("Fatal Connect result: %1").arg(turn.result));
    else if (turn.result != 0)
        WarnQuoted(QString("Non-Fatal Connect result: %1").arg(turn.result));
    ScanStep::Facts& facts = turn.facts;
    facts.answer = fatal ? ScanStep::Answer::Fatal
                   : ConnectResult::LeavesTypeUnread(turn.result) ? ScanStep::Answer::NoModuleType
                                                                  : ScanStep::Answer::Usable;
    facts.boxFault = !engine.GetMissingDescription().path.isEmpty();
    turn.make = _models ? _models->WrapperFor(engine.GetModuleType()._moduleTypeID) : nullptr;
    facts.hasWrapper = turn.make != nullptr;
    turn.history = _schedule.HistoryOf(key);
    turn.verdict = ProbeVerdict::For(turn.history, turn.result, facts.due);
    facts.take = turn.verdict.take;
}

DeviceWrapper* DeviceFactory::Take(const QString& key, Probe& probe, const Turn& turn, QObject* parent)
{
    DeviceWrapper* wrapper =
        turn.make(probe.engine.release(), probe.records.release(), probe.moduleRecord.release(), parent);
    if (turn.waitedForSlot)
        qWarning("%s", qUtf8Printable(QString(factoryline::kSlotCameFree).arg(key)));
    PortTaken(key, turn.result, turn.verdict, turn.history.probesLeftOut);
    if (wrapper->HasCommError())
        PortLost(key, wrapper->HasRun());
    else
        WatchForLoss(wrapper, key);
    return wrapper;
}

DeviceWrapper* DeviceFactory::TakeTurn(int index, const QString& key, Probe& probe, quint32* connectionStatus,
                                       QObject* parent)
{
    Turn turn;
    turn.facts = FactsOf(key);
    CSerialIF* port = probe.engine->GetSerialIF();
    for (;;) {
        const ScanStep::Step step = ScanStep::Next(turn.facts);
        switch (step.action) {
        case ScanStep::Action::Open:
            // Once per scan, also when a later slot asks again. A port
            // looked at waits for a slot no more: what its turn finds is
            // said.
            _tried.insert(key);
            turn.waitedForSlot = _waitingForSlot.remove(key);
            port->Open(index);
            turn.facts.opened = port->IsOpen() ? ScanStep::Opened::Yes : ScanStep::Opened::No;
            if (port->IsOpen())
                _schedule.OpenedOn(key, PortNode::Of(key));
            break;
        case ScanStep::Action::Identify:
            Identify(key, *probe.engine, turn, connectionStatus);
            break;
        case ScanStep::Action::Take:
            return Take(key, probe, turn, parent);
        case ScanStep::Action::Pass:
            Note(step.note, key, turn.result, *probe.engine, turn.history);
            if (step.closeLink)
                probe.engine->CloseLink();
            return nullptr;
        }
    }
}

DeviceWrapper* DeviceFactory::CreateDeviceWrapper(quint32* connectionStatus, QObject* parent)
{
    std::unique_ptr<CSerialIF> port(_platform->CreateSerialIF());
    const QStringList keys = BeginSearch(*port);
    Probe probe;
    // The engine owns the port.
    probe.engine = std::make_unique<CCmdEngine>(port.release(), _errorReport, _platform, 0, nullptr);
    // No port's failure ends the search: each is passed over in turn.
    for (int i = 0; i < keys.size(); ++i) {
        if (DeviceWrapper* wrapper = TakeTurn(i, keys.at(i), probe, connectionStatus, parent))
            return wrapper;
    }
    return nullptr;
}
