// Finds a converter on the USB serial ports, identifies it and builds the
// device wrapper of its model through the model directory. Between
// searches it remembers each port's outcome (probeschedule.h): a search
// that follows a pause tries the ports that are due, a hot-plug scan every
// port no wrapper holds, each once. A port whose pause still runs is taken
// only when the probe verdict on its history says so, and a failure there
// changes nothing: neither its pause nor the search, which goes on with
// the next port.
#ifndef PORTVANE_DEVICEFACTORY_H
#define PORTVANE_DEVICEFACTORY_H

#include <QHash>
#include <QSet>
#include <QObject>

#include <functional>

#include "probeschedule.h"
#include "wrappersource.h"

class CAppIF;
class CErrorReportIF;
class CSerialIF;
class ModelDirectory;

class DeviceFactory : public WrapperSource {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    // Every engine the factory makes uses the platform and the error sink;
    // all three outlive the factory's wrappers. Without a clock, the time
    // since the factory was made.
    DeviceFactory(CAppIF* platform, CErrorReportIF* errorReport, const ModelDirectory* models,
                  Clock clock = Clock());

    void BeginScan(Scan scan) override;
    DeviceWrapper* CreateDeviceWrapper(quint32* connectionStatus, QObject* parent) override;
    qint64 NextProbeDelayMs() override;

    const ProbeSchedule& Schedule() const { return _schedule; }

private:
    static QString PortKey(const CSerialIF& port, int index);
    // A probe at the end of the port's pause that took no converter, for
    // the reason given.
    void PortFailed(const QString& key, ProbeSchedule::Failure failure, const QString& why);
    void PortTaken(const QString& key, int result, const ProbeVerdict::Verdict& verdict, int probesLeftOut);
    void PortLost(const QString& key, bool ran);
    void PortIdentified(const QString& key, const ProbeVerdict::PortHistory& before);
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
    Clock _clock;
    // Ends the loss connections when the factory goes.
    QObject _lossWatch;
};

#endif
