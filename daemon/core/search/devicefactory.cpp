#include "devicefactory.h"

#include <QDebug>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>

#include "catalog/assemblyrecords.h"
#include "catalog/descriptionpaths.h"
#include "catalog/cmoduletype.h"
#include "connectresult.h"
#include "converterwork.h"
#include "devicefactorylines.h"
#include "devicewrapper.h"
#include "engine/ccmdengine.h"
#include "modeldirectory.h"
#include "probeverdict.h"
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

void WrapperSource::Stop() {}

bool WrapperSource::Searching() const
{
    return false;
}

void WrapperSource::EverySlotTaken(int) {}

// One port's probe: the engine that identifies the converter (and its
// work, which the probe runs as and the wrapper goes on with), what it made for
// the converter, and how it ended.
struct DeviceFactory::Probe {
    QString key;
    // The probes it goes out in order with (_order).
    quint64 order = 0;
    // While it runs it holds those begun after it in its order: its port
    // has not been left out (a port tried again after its pause lost its
    // place, and its converter's fault costs the others nothing).
    bool holds = true;
    std::unique_ptr<AssemblyRecords> records = std::make_unique<AssemblyRecords>();
    std::unique_ptr<CModuleType> moduleRecord = std::make_unique<CModuleType>();
    std::unique_ptr<CCmdEngine> engine;
    std::unique_ptr<ConverterWork> work;
    // Ended; with the wrapper made (until it is handed over).
    bool done = false;
    DeviceWrapper* wrapper = nullptr;
    // Its identification's result code, once it identified.
    quint32 status = 0;
    // Its task waited: its end wakes the search.
    bool waited = false;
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

DeviceFactory::DeviceFactory(CAppIF* platform, CErrorReportIF* errorReport, const ModelDirectory* models,
                             const DaemonClock& clock, StopView stop)
    : _platform(platform), _errorReport(errorReport), _models(models), _clock(clock),
      _stop(std::move(stop))
{
}

DeviceFactory::~DeviceFactory()
{
    Stop();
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

ProbeSchedule::Failure DeviceFactory::AnsweringFailure(CCommProtocol::Unanswered unanswered)
{
    switch (unanswered) {
    case CCommProtocol::Unanswered::Busy:
        return ProbeSchedule::Failure::Busy;
    case CCommProtocol::Unanswered::Trickle:
        return ProbeSchedule::Failure::Slow;
    case CCommProtocol::Unanswered::Late:
        return ProbeSchedule::Failure::Late;
    default:
        return ProbeSchedule::Failure::NotOpened;
    }
}

QString DeviceFactory::Answering(ProbeSchedule::Failure failure, qint64 lateMs)
{
    switch (failure) {
    case ProbeSchedule::Failure::Busy:
        return QString(factoryline::kWhyBusy).arg(CCommProtocol::kBusyBoundMs);
    case ProbeSchedule::Failure::Late:
        return QString(factoryline::kWhyLate).arg(lateMs).arg(CCommProtocol::kAnswerStartMs);
    default:
        return QString(factoryline::kWhySlow);
    }
}

void DeviceFactory::ReportOut(const QString& key, const ProbeSchedule::Step& step, const QString& why,
                              ProbeSchedule::Failure failure)
{
    if (!step.wentOut)
        return;
    if (ProbeSchedule::Answering(failure))
        qWarning("%s", qUtf8Printable(
                           QString(factoryline::kLeftOutAnswering).arg(key, why).arg(step.pause / 1000)));
    else
        qWarning("The converter on %s is left out (%s); probing it again in %lld s, then at pauses growing to %lld s",
                 qUtf8Printable(key), qUtf8Printable(why), static_cast<long long>(step.pause / 1000),
                 static_cast<long long>(ProbeSchedule::kLongestPauseMs / 1000));
}

void DeviceFactory::PortFailed(const QString& key, ProbeSchedule::Failure failure, const QString& why)
{
    ReportOut(key, _schedule.Failed(key, failure, _clock.NowMs()), why, failure);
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

void DeviceFactory::PortLost(const QString& key, bool ran, CCommProtocol::Unanswered unanswered, qint64 lateMs,
                             std::optional<int> takenWith)
{
    const PortNode node = PortNode::Of(key);
    if (_schedule.Moved(key, node)) {
        _schedule.Unplugged(key, node);
        qInfo("%s", qUtf8Printable(QString(factoryline::kUnplugged).arg(key)));
        return;
    }
    const ProbeSchedule::Failure answering = AnsweringFailure(unanswered);
    const ProbeSchedule::Step step = takenWith ? _schedule.LostWhileTaken(key, *takenWith, _clock.NowMs(), answering)
                                               : _schedule.Lost(key, ran, _clock.NowMs(), answering);
    // Nothing is probed once the daemon stops.
    if (_stop.Stopping())
        return;
    if (answering != ProbeSchedule::Failure::NotOpened)
        ReportOut(key, step, Answering(answering, lateMs), answering);
    else
        ReportOut(key, step, ran ? QStringLiteral("lost after it ran") : QStringLiteral("lost before it ran"),
                  answering);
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
            PortLost(key, wrapper->HasRun(), wrapper->LossUnanswered(), wrapper->LossLateMs());
        *reported = true;
    });
    // Its slot is free again only once it is gone.
    QObject::connect(wrapper, &QObject::destroyed, &_lossWatch, [this, key] {
        if (--_bound[key] <= 0)
            _bound.remove(key);
    });
}

void DeviceFactory::WakeSoon()
{
    // One search for every probe that ends before it runs.
    if (_wakeDue)
        return;
    _wakeDue = true;
    QMetaObject::invokeMethod(
        &_lossWatch,
        [this] {
            _wakeDue = false;
            Wake();
        },
        Qt::QueuedConnection);
}

void DeviceFactory::BeginScan(Scan scan)
{
    _asked = 0;
    _searched = false;
    // A hot-plug scan whose probes run goes on: the ports it has not tried
    // yet are tried as slots are asked for, also early.
    if (scan == Scan::Due && _scan == Scan::HotPlug && _hotPlugLeft && Probing() > 0)
        return;
    _scan = scan;
    _hotPlugLeft = _scan == Scan::HotPlug;
    _tried.clear();
    _order = _scan == Scan::HotPlug ? ++_hotPlugs : 0;
}

qint64 DeviceFactory::NextProbeDelayMs()
{
    QSet<QString> probing;
    for (const std::unique_ptr<Probe>& probe : _probes)
        if (!probe->done)
            probing.insert(probe->key);
    return _schedule.NextDueIn(_clock.NowMs(), probing);
}

int DeviceFactory::Probing() const
{
    return int(std::count_if(_probes.begin(), _probes.end(), [](const std::unique_ptr<Probe>& p) { return !p->done; }));
}

bool DeviceFactory::ProbesPort(const QString& key) const
{
    return std::any_of(_probes.begin(), _probes.end(), [&key](const std::unique_ptr<Probe>& p) { return p->key == key; });
}

void DeviceFactory::Stop()
{
    _stopped = true;
    for (const std::unique_ptr<Probe>& probe : _probes) {
        if (probe->done)
            continue;
        probe->work->Cancel();
        probe->work->Drain();
    }
    // Wrappers made that no slot took go, their converters' work first.
    for (const std::unique_ptr<Probe>& probe : _probes) {
        if (!probe->wrapper)
            continue;
        probe->wrapper->Work().Drain();
        delete probe->wrapper;
        probe->wrapper = nullptr;
    }
    _probes.clear();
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
        if (_bound.contains(key) || leftAlone || ProbesPort(key) || _waitingForSlot.contains(key))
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
    case ScanStep::Note::NoAnswer: {
        // A converter that answered busy, too slowly or too late is there.
        const CCommProtocol& protocol = engine.GetCommProtocol();
        const ProbeSchedule::Failure answering = AnsweringFailure(protocol.LastUnanswered());
        if (answering != ProbeSchedule::Failure::NotOpened)
            PortFailed(key, answering, Answering(answering, protocol.LastLateMs()));
        else
            PortFailed(key, ProbeSchedule::Failure::NoAnswer, QStringLiteral("no usable answer: result %1").arg(result));
        break;
    }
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
        if (keys.contains(unplugged) && PortNode::Of(unplugged) != PortNode() && _scan != Scan::HotPlug) {
            _scan = Scan::HotPlug;
            _hotPlugLeft = true;
            _order = ++_hotPlugs;
        }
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
    _lastStatus = ConnectResult::ConnectionStatusFor(turn.result);
    _identified = true;
    const bool fatal = ConnectResult::IsFatal(turn.result);
    // A converter known to answer so (busy, trickling or late) says so at
    // each probe: routine then.
    const auto say = engine.GetCommProtocol().RepeatsSaidFault() ? DebugQuoted : WarnQuoted;
    if (fatal)
        say(QString("Fatal Connect result: %1").arg(turn.result));
    else if (turn.result != 0)
        say(QString("Non-Fatal Connect result: %1").arg(turn.result));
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

DeviceWrapper* DeviceFactory::Take(const QString& key, Probe& probe, const Turn& turn)
{
    CCmdEngine* engine = probe.engine.get();
    DeviceWrapper* wrapper =
        turn.make(probe.engine.release(), probe.records.release(), probe.moduleRecord.release(), nullptr);
    if (wrapper->HasCommError()) {
        PortLost(key, wrapper->HasRun(), wrapper->LossUnanswered(), wrapper->LossLateMs(), turn.result);
        // Its work is this probe's: it has nothing else on its strand.
        delete wrapper;
        return nullptr;
    }
    if (turn.waitedForSlot)
        qWarning("%s", qUtf8Printable(QString(factoryline::kSlotCameFree).arg(key)));
    PortTaken(key, turn.result, turn.verdict, turn.history.probesLeftOut);
    WatchForLoss(wrapper, key);
    // Taken: a fault that comes later is said anew.
    engine->GetCommProtocol().AlreadySaid(CCommProtocol::Unanswered::None);
    return wrapper;
}


void DeviceFactory::TakeTurn(Probe& probe, Turn turn)
{
    CSerialIF* port = probe.engine->GetSerialIF();
    for (;;) {
        const ScanStep::Step step = ScanStep::Next(turn.facts);
        switch (step.action) {
        case ScanStep::Action::Open: {
            // The port's place in the list as this probe's port finds it.
            port->EnumeratePorts();
            int index = -1;
            for (int i = 0; i < port->GetPortCount() && index < 0; ++i)
                if (PortKey(*port, i) == probe.key)
                    index = i;
            if (index >= 0)
                port->Open(index);
            turn.facts.opened = port->IsOpen() ? ScanStep::Opened::Yes : ScanStep::Opened::No;
            if (port->IsOpen())
                _schedule.OpenedOn(probe.key, PortNode::Of(probe.key));
            break;
        }
        case ScanStep::Action::Identify:
            Identify(probe.key, *probe.engine, turn, &probe.status);
            break;
        case ScanStep::Action::Take:
            // A probe the stop gave up takes nothing.
            if (!_stopped)
                probe.wrapper = Take(probe.key, probe, turn);
            return;
        case ScanStep::Action::Pass:
            // Nor does the port's schedule note what it saw.
            if (!_stopped)
                Note(step.note, probe.key, turn.result, *probe.engine, turn.history);
            if (step.closeLink)
                probe.engine->CloseLink();
            return;
        }
    }
}

bool DeviceFactory::StartNextProbe()
{
    // The ports as the scan's first search for a free slot found them.
    if (!_searched) {
        std::unique_ptr<CSerialIF> list(_platform->CreateSerialIF());
        _keys = BeginSearch(*list);
        _searched = true;
    }
    for (const QString& key : _keys) {
        if (ProbesPort(key))
            continue;
        Turn turn;
        turn.facts = FactsOf(key);
        // Passed over without a look at the port.
        if (ScanStep::Next(turn.facts).action != ScanStep::Action::Open)
            continue;
        // Once per scan, also when a later slot asks again. A port looked
        // at waits for a slot no more: what its probe finds is said.
        _tried.insert(key);
        turn.waitedForSlot = _waitingForSlot.remove(key);
        _probes.push_back(std::make_unique<Probe>());
        Probe& probe = *_probes.back();
        probe.key = key;
        probe.order = _order;
        probe.holds = _schedule.Failures(key) == 0;
        // The engine owns the port.
        probe.engine = std::make_unique<CCmdEngine>(_platform->CreateSerialIF(), _errorReport, _platform, 0, nullptr);
        probe.work = std::make_unique<ConverterWork>(probe.engine.get());
        // What the converter showed at the port's last probe or loss was
        // said then: not again while it goes on.
        const ProbeSchedule::Failure last = _schedule.LastFailure(key);
        if (last == ProbeSchedule::Failure::Busy)
            probe.engine->GetCommProtocol().AlreadySaid(CCommProtocol::Unanswered::Busy);
        else if (last == ProbeSchedule::Failure::Slow)
            probe.engine->GetCommProtocol().AlreadySaid(CCommProtocol::Unanswered::Trickle);
        else if (last == ProbeSchedule::Failure::Late)
            probe.engine->GetCommProtocol().AlreadySaid(CCommProtocol::Unanswered::Late);
        Probe* running = &probe;
        probe.work->Post([this, running, turn] {
            TakeTurn(*running, turn);
            // What it opened goes now, in its work.
            running->engine.reset();
            running->done = true;
            if (running->waited)
                WakeSoon();
        });
        probe.waited = !probe.done;
        return true;
    }
    // Every port was tried: the hot-plug scan is over.
    if (_scan == Scan::HotPlug)
        _hotPlugLeft = false;
    return false;
}

void DeviceFactory::DropFailed()
{
    // A wrapper whose converter was lost before a slot took it goes as a
    // failed probe does.
    for (const std::unique_ptr<Probe>& probe : _probes) {
        if (probe->wrapper && probe->wrapper->HasCommError()) {
            probe->wrapper->Work().Drain();
            delete probe->wrapper;
            probe->wrapper = nullptr;
        }
    }
    _probes.erase(std::remove_if(_probes.begin(), _probes.end(),
                                 [](const std::unique_ptr<Probe>& p) { return p->done && !p->wrapper; }),
                  _probes.end());
}

DeviceFactory::Probe* DeviceFactory::NextReady()
{
    DropFailed();
    // A probe that runs holds those begun after it in its order, unless
    // its port was left out before; its end wakes the search.
    QSet<quint64> holding;
    for (const std::unique_ptr<Probe>& probe : _probes) {
        if (!probe->done) {
            if (probe->holds)
                holding.insert(probe->order);
        } else if (!holding.contains(probe->order)) {
            return probe.get();
        }
    }
    return nullptr;
}

DeviceWrapper* DeviceFactory::CreateDeviceWrapper(quint32* connectionStatus, QObject* parent)
{
    ++_asked;
    _identified = false;
    for (;;) {
        if (_stopped || _stop.Stopping())
            break;
        if (Probe* ready = NextReady()) {
            DeviceWrapper* wrapper = ready->wrapper;
            if (connectionStatus)
                *connectionStatus = ready->status;
            ready->wrapper = nullptr;
            DropFailed();
            wrapper->setParent(parent);
            return wrapper;
        }
        // A probe that runs holds a free slot.
        if (Probing() >= _asked || !StartNextProbe())
            break;
    }
    if (_identified && connectionStatus)
        *connectionStatus = _lastStatus;
    return nullptr;
}
