#include "devicefactory.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>

#include "catalog/assemblyrecords.h"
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
    if (!_clock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        _clock = [started] { return started->elapsed(); };
    }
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
    return _schedule.NextDueIn(_clock());
}

DeviceWrapper* DeviceFactory::CreateDeviceWrapper(quint32* connectionStatus, QObject* parent)
{
    CSerialIF* port = _platform->CreateSerialIF();
    port->EnumeratePorts();
    const int portCount = port->GetPortCount();
    QStringList keys;
    for (int i = 0; i < portCount; ++i)
        keys.append(PortKey(*port, i));
    _schedule.KeepOnly(keys);

    AssemblyRecords* records = new AssemblyRecords;
    CModuleType* moduleRecord = new CModuleType;
    CCmdEngine* engine = new CCmdEngine(port, _errorReport, _platform, 0, nullptr);

    for (int i = 0; i < portCount; ++i) {
        const QString& key = keys.at(i);
        // A bound port is not opened again, also when its path leads to a
        // new node: its wrapper notices the loss first, and the node is
        // looked at once the wrapper is gone.
        if (_bound.contains(key) || _tried.contains(key))
            continue;
        _schedule.Meet(key, PortNode::Of(key));
        const bool due = _schedule.IsDue(key, _clock());
        if (!due && _scan != Scan::HotPlug)
            continue;
        // Once per hot-plug scan, also when a later slot asks again.
        if (_scan == Scan::HotPlug)
            _tried.insert(key);
        port->Open(i);
        if (!port->IsOpen()) {
            if (due)
                _schedule.Failed(key, ProbeSchedule::Failure::NotOpened, _clock());
            continue;
        }

        const int result = engine->Open(QString());
        if (connectionStatus)
            *connectionStatus = ConnectResult::ConnectionStatusFor(result);

        if (ConnectResult::IsFatal(result)) {
            port->Close();
            WarnQuoted(QString("Fatal Connect result: %1").arg(result));
            // A port tried before its pause ended keeps failing as it did;
            // the ports after it get their turn.
            if (!due) {
                _schedule.TriedEarly(key);
                engine->CloseLink();
                continue;
            }
            PortFailed(key, ProbeSchedule::Failure::NoAnswer, QStringLiteral("no usable answer: result %1").arg(result));
            delete records;
            delete moduleRecord;
            engine->CloseLink();
            delete engine;
            return nullptr;
        }
        if (result != 0)
            WarnQuoted(QString("Non-Fatal Connect result: %1").arg(result));

        const ProbeVerdict::PortHistory history = _schedule.HistoryOf(key);
        const ProbeVerdict::Verdict verdict = ProbeVerdict::For(history, result, due);
        const WrapperMaker make = _models ? _models->WrapperFor(engine->GetModuleType()._moduleTypeID) : nullptr;
        if (make && verdict.take) {
            DeviceWrapper* wrapper = make(engine, records, moduleRecord, parent);
            PortTaken(key, result, verdict, history.probesLeftOut);
            if (wrapper->HasCommError())
                PortLost(key, wrapper->HasRun());
            else
                WatchForLoss(wrapper, key);
            return wrapper;
        }
        // Left out until its pause ends, or a model without a wrapper: the
        // search goes on.
        if (make)
            _schedule.TriedEarly(key);
        else
            PortIdentified(key, history);
        engine->CloseLink();
    }

    delete records;
    delete moduleRecord;
    delete engine;
    return nullptr;
}
