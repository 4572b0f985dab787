/*
 * Searches the serial ports for a converter and builds its model's wrapper. CreateDeviceWrapper
 * lists the ports and lets ScanStep::Next decide, port by port, whether to open, identify, take or
 * only note it. Each outcome goes into ProbeSchedule, which paces later probes. A port with a
 * living wrapper is bound and skipped; WatchForLoss counts the wrappers per port and turns a
 * wrapper's loss into a failure in the schedule. BeginScan clears the ports tried in a scan, so it
 * comes before that scan's searches.
 */
#include "devicefactory.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>

#include "catalog/assemblyrecords.h"
#include "catalog/descriptionpaths.h"
#include "catalog/cmoduletype.h"
#include "connectresult.h"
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

DeviceFactory::DeviceFactory(CAppIF* platform, CErrorReportIF* errorReport, const ModelDirectory* models,
                             Clock clock)
    : _platform(platform), _errorReport(errorReport), _models(models), _clock(std::move(clock))
{
    // The default clock is the time on a timer started here; the shared pointer keeps the timer
    // alive as long as the lambda.
    if (!_clock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        _clock = [started] { return started->elapsed(); };
    }
}

QString DeviceFactory::PortKey(const CSerialIF& port, int index)
{
    const QString name = port.GetPortName(index);
    // A port without a name is keyed by its index, so index 2 gives "#2" and still gets a schedule
    // entry.
    return name.isEmpty() ? QStringLiteral("#%1").arg(index) : name;
}

void DeviceFactory::ReportOut(const QString& key, const ProbeSchedule::Step& step, const QString& why)
{
    // Only a step that puts the port out writes a line. The pause is shown in whole seconds, so
    // 30000 ms prints as 30 s.
    if (step.wentOut)
        qWarning("The converter on %s is left out (%s); probing it again in %lld s, then at pauses growing to %lld s",
                 qUtf8Printable(key), qUtf8Printable(why), static_cast<long long>(step.pause / 1000),
                 static_cast<long long>(ProbeSchedule::kLongestPauseMs / 1000));
}

void DeviceFactory::PortFailed(const QString& key, ProbeSchedule::Failure failure, const QString& why)
{
    ReportOut(key, _schedule.Failed(key, failure, _clock()), why);
}

void DeviceFactory::PortTaken(const QString& key, int result, const ProbeVerdict::Verdict& verdict,
                              int probesLeftOut)
{
    _schedule.Taken(key, result);
    if (verdict.takenAgain)
        qWarning("The converter on %s is taken again after %d further probes", qUtf8Printable(key), probesLeftOut);
}

void DeviceFactory::PortLost(const QString& key, bool ran)
{
    // A loss counts as a failure at the current clock time; whether the converter ran sets the
    // reason.
    ReportOut(key, _schedule.Lost(key, ran, _clock()),
              ran ? QStringLiteral("lost after it ran") : QStringLiteral("lost before it ran"));
}

void DeviceFactory::PortIdentified(const QString& key, const ProbeVerdict::PortHistory& before)
{
    _schedule.Identified(key);
    if (before.out)
        qWarning("The converter on %s answers again after %d further probes; its model has no wrapper",
                 qUtf8Printable(key), before.probesLeftOut);
}

void DeviceFactory::WatchForLoss(DeviceWrapper* wrapper, const QString& key)
{
    // The wrappers are counted per key, so the key is freed only when its last wrapper is
    // destroyed.
    ++_bound[key];
    // A wrapper may report its loss more than once before it goes. It is
    // alive while it reports.
    auto reported = std::make_shared<bool>(false);
    // With _lossWatch as context, both lambdas are disconnected when the factory goes; the flag
    // lets only the first CommError count.
    QObject::connect(wrapper, &DeviceWrapper::CommError, &_lossWatch, [this, key, reported, wrapper] {
        if (!*reported)
            PortLost(key, wrapper->HasRun());
        *reported = true;
    });
    // Its slot is free again only once it is gone.
    QObject::connect(wrapper, &QObject::destroyed, &_lossWatch, [this, key] {
        // At zero the key is removed, so a later scan may open the port again.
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
    return _schedule.NextDueIn(_clock());
}

QString DeviceFactory::TypesDir() const
{
    return DescriptionPaths::TypesDir(_platform->GetResourceDir());
}

void DeviceFactory::PortWaitsForBox(const QString& key, const CCmdEngine& engine)
{
    const CCmdEngine::MissingDescription& missing = engine.GetMissingDescription();
    // The warning is written only when the schedule says so for this state of the descriptions.
    if (_schedule.WaitsForBox(key, _boxState))
        qWarning("The converter on %s waits for hardware description %s, which does not load (%s): replace it with "
                 "the shipped one (apt-get install --reinstall portvane) or mend it; the converter is tried again "
                 "when a file under %s changes",
                 qUtf8Printable(key), qUtf8Printable(missing.path), qUtf8Printable(missing.why),
                 qUtf8Printable(TypesDir()));
    // A change under the types directory calls Wake. The watch is stopped in CreateDeviceWrapper
    // once no port waits.
    _descriptions.Watch(TypesDir(), [this] { Wake(); });
}

void DeviceFactory::Note(ScanStep::Note note, const QString& key, int result, const CCmdEngine& engine,
                         const ProbeVerdict::PortHistory& history)
{
    switch (note) {
    case ScanStep::Note::None:
        break;
    case ScanStep::Note::NotOpened:
        // NotOpened updates the schedule without a report line, unlike NoAnswer.
        _schedule.Failed(key, ProbeSchedule::Failure::NotOpened, _clock());
        break;
    case ScanStep::Note::NoAnswer:
        PortFailed(key, ProbeSchedule::Failure::NoAnswer, QStringLiteral("no usable answer: result %1").arg(result));
        break;
    case ScanStep::Note::TriedEarly:
        _schedule.TriedEarly(key);
        break;
    case ScanStep::Note::Identified:
        PortIdentified(key, history);
        break;
    case ScanStep::Note::WaitsForBox:
        PortWaitsForBox(key, engine);
        break;
    }
}

DeviceWrapper* DeviceFactory::CreateDeviceWrapper(quint32* connectionStatus, QObject* parent)
{
    // Taken before any description is read: a change while the converters
    // are identified is seen by the next search.
    _boxState = DescriptionWatch::StateOf(TypesDir());
    _schedule.BoxChanged(_boxState);

    std::unique_ptr<CSerialIF> ownPort(_platform->CreateSerialIF());
    ownPort->EnumeratePorts();
    const int portCount = ownPort->GetPortCount();
    QStringList keys;
    for (int i = 0; i < portCount; ++i)
        keys.append(PortKey(*ownPort, i));
    _schedule.KeepOnly(keys);
    // The description watch is needed only while some port waits for a description.
    if (!_schedule.AnyWaitsForBox())
        _descriptions.Stop();

    auto records = std::make_unique<AssemblyRecords>();
    auto moduleRecord = std::make_unique<CModuleType>();
    // The engine owns the port.
    auto engine = std::make_unique<CCmdEngine>(ownPort.release(), _errorReport, _platform, 0, nullptr);
    // From here on, ports are opened through the engine's port, since ownPort was released into
    // it.
    CSerialIF* port = engine->GetSerialIF();

    for (int i = 0; i < portCount; ++i) {
        const QString& key = keys.at(i);
        ScanStep::Facts facts;
        // A bound port is not opened again, also when its path leads to a
        // new node: its wrapper notices the loss first, and the node is
        // looked at once the wrapper is gone.
        facts.bound = _bound.contains(key);
        facts.tried = _tried.contains(key);
        facts.hotPlug = _scan == Scan::HotPlug;
        // A bound or already tried port is not met, and its due flag is not checked.
        if (!facts.bound && !facts.tried) {
            _schedule.Meet(key, PortNode::Of(key));
            facts.due = _schedule.IsDue(key, _clock());
        }
        int result = 0;
        WrapperMaker make = nullptr;
        ProbeVerdict::PortHistory history;
        ProbeVerdict::Verdict verdict;
        // ScanStep::Next picks each step from the facts gathered so far. Each action adds facts
        // and loops again; the note step ends this port's turn.
        for (;;) {
            const ScanStep::Step step = ScanStep::Next(facts);
            if (step.action == ScanStep::Action::Open) {
                // Once per scan, also when a later slot asks again.
                _tried.insert(key);
                port->Open(i);
                facts.opened = port->IsOpen() ? ScanStep::Opened::Yes : ScanStep::Opened::No;
            } else if (step.action == ScanStep::Action::Identify) {
                // Any result that is not fatal counts as a usable answer; a nonzero one is still
                // logged.
                result = engine->Open(QString());
                if (connectionStatus)
                    *connectionStatus = ConnectResult::ConnectionStatusFor(result);
                const bool fatal = ConnectResult::IsFatal(result);
                if (fatal)
                    WarnQuoted(QString("Fatal Connect result: %1").arg(result));
                else if (result != 0)
                    WarnQuoted(QString("Non-Fatal Connect result: %1").arg(result));
                facts.answer = fatal ? ScanStep::Answer::Fatal : ScanStep::Answer::Usable;
                // A non-empty missing-description path marks a fault in the hardware description,
                // which may lead to WaitsForBox.
                facts.boxFault = !engine->GetMissingDescription().path.isEmpty();
                // Without a model directory no maker is found, so the port cannot be taken.
                make = _models ? _models->WrapperFor(engine->GetModuleType()._moduleTypeID) : nullptr;
                facts.hasWrapper = make != nullptr;
                history = _schedule.HistoryOf(key);
                // The verdict weighs the port's history against this result and whether it is due;
                // facts.take may take a port whose pause still runs.
                verdict = ProbeVerdict::For(history, result, facts.due);
                facts.take = verdict.take;
            } else if (step.action == ScanStep::Action::Take) {
                // The wrapper gets the engine and both records; releasing them keeps the
                // unique_ptrs from freeing them on return.
                DeviceWrapper* wrapper = make(engine.release(), records.release(), moduleRecord.release(), parent);
                PortTaken(key, result, verdict, history.probesLeftOut);
                // A wrapper that already reported its loss counts as lost at once and is not
                // watched, so its key stays unbound.
                if (wrapper->HasCommError())
                    PortLost(key, wrapper->HasRun());
                else
                    WatchForLoss(wrapper, key);
                return wrapper;
            } else {
                Note(step.note, key, result, *engine, history);
                // The one engine and port serve every port of this search, so the link is closed
                // before the next port.
                if (step.closeLink)
                    engine->CloseLink();
                // endsSearch ends the whole search; otherwise break moves on to the next port.
                if (step.endsSearch)
                    return nullptr;
                break;
            }
        }
    }
    // No port gave a wrapper; the unique_ptrs free the engine and records.
    return nullptr;
}
